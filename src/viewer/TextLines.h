#pragma once
// The terminal-free part of the line viewers: reading a text file into lines and keeping
// the scroll offsets inside their limits.

#include <cstddef>
#include <string>
#include <vector>

// Reads `path` line by line (line ends "\n" or "\r\n"), tabs expanded to the next multiple
// of eight columns and each line cut to 255 bytes (a UTF-8 line before the character that
// would not fit whole). A file that cannot be opened gives no lines; a read error keeps the
// lines read so far. Either failure sets `error` ("Cannot open readme.txt: reason").
std::vector<std::string> ReadTextLines(const std::string& path, std::string* error = nullptr);

// Scroll position of a view of `Width` x `Height` cells over `Lines` lines, the longest
// `Longest` screen columns wide. Offsets never go below 0 nor beyond the point where the last
// line (or the end of the longest line) reaches the view's last row (or column).
struct tScrollPos {
  std::size_t Lines = 0, Longest = 0;
  int Width = 1, Height = 1;
  int Top = 0, Left = 0;

  int MaxTop() const { return Lines > std::size_t(Height) ? int(Lines) - Height : 0; }
  int MaxLeft() const { return Longest > std::size_t(Width) ? int(Longest) - Width : 0; }
  void ScrollTo(int left, int top);
  void Clamp() { ScrollTo(Left, Top); }
};
