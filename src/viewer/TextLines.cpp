#include "viewer/TextLines.h"

#include "platform/Platform.h"
#include "strutil/StrUtil.h"

std::vector<std::string> ReadTextLines(const std::string& path) {
  std::vector<std::string> lines;
  tFilePtr f = Platform().OpenFile(path, "rb");
  if (!f) return lines;
  std::string raw;
  while (ReadLine(f.get(), raw)) {
    std::string line;
    for (char c : raw) {
      if (c == '\t')
        line.append(8 - line.size() % 8, ' ');
      else
        line += c;
      if (line.size() >= kMaxText) break;
    }
    lines.push_back(LimitText(line));
  }
  return lines;
}

void tScrollPos::ScrollTo(int left, int top) {
  Top = top < 0 ? 0 : top > MaxTop() ? MaxTop() : top;
  Left = left < 0 ? 0 : left > MaxLeft() ? MaxLeft() : left;
}
