/*
 * Reads a text file into lines that are ready for display, and keeps a scroll position within its
 * limits.
 */
#include "viewer/TextLines.h"

#include <cerrno>

#include "platform/Platform.h"
#include "strutil/StrUtil.h"
#include "ui/ScreenText.h"

std::vector<std::string> ReadTextLines(const std::string& path, std::string* error) {
  std::vector<std::string> lines;
  if (error) error->clear();
  errno = 0;
  tFilePtr f = Platform().OpenFile(path, "rb");
  if (!f) {
    // A failed open that leaves errno at 0 is reported as a missing file.
    if (error) *error = "Cannot open " + path + ": " + tPlatform::ErrorText(errno ? errno : ENOENT);
    return lines;
  }
  std::string raw;
  while (ReadLine(f.get(), raw)) {
    std::string line;
    for (char c : raw) {
      if (c == '\t')
        line.append(8 - line.size() % 8, ' ');
      else
        line += c;
      // A few bytes more than fit, so the cut can tell where the last character ends.
      if (line.size() >= kMaxText + 4) break;
    }
    lines.push_back(ui::CutText(line, kMaxText));
  }
  if (std::ferror(f.get()) && error) *error = "Cannot read " + path + ": " + tPlatform::ErrorText(errno ? errno : EIO);
  return lines;
}

void tScrollPos::ScrollTo(int left, int top) {
  // With 100 lines and a height of 20, MaxTop is 80, so a top of 95 becomes 80 and a top of -3
  // becomes 0.
  Top = top < 0 ? 0 : top > MaxTop() ? MaxTop() : top;
  Left = left < 0 ? 0 : left > MaxLeft() ? MaxLeft() : left;
}
