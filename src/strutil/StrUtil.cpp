/*
 * Byte-string helpers with 1-based positions, caret escaping and checks on names from outside,
 * plus file-name and line routines that ask Platform() for the running personality's separator,
 * line end and file services. A name check first scans the whole name for control characters, a
 * leading separator and a drive letter, then looks at each component. ReadLine strips "\n" or
 * "\r\n" while WriteLine appends the personality's own line end, so the two pair up across
 * personalities.
 */
#include "strutil/StrUtil.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/Platform.h"
#include "platform/SafeFiles.h"

std::string LimitText(const std::string& text, std::size_t limit) {
  return text.size() > limit ? text.substr(0, limit) : text;
}

std::string CutAt(char separator, std::string& text) {
  auto p = text.find(separator);
  if (p == std::string::npos) {
    std::string all;
    all.swap(text);
    return all;
  }
  std::string head = text.substr(0, p);
  text.erase(0, p + 1);
  return head;
}

// The 1-based index of the last match, 0 when absent: "ab" in "xabab" is found at index 3 and
// returned as 4.
std::size_t LastPos(const std::string& pattern, const std::string& text) {
  if (pattern.empty() || pattern.size() > text.size()) return 0;
  auto p = text.rfind(pattern);
  return p == std::string::npos ? 0 : p + 1;
}

// `start` is 1-based too; 0 or past the end gives 0. "a" in "banana" from 3 searches from index 2,
// finds index 3 and returns 4.
std::size_t PosFrom(const std::string& pattern, const std::string& text, std::size_t start) {
  if (pattern.empty() || start < 1 || start > text.size()) return 0;
  auto p = text.find(pattern, start - 1);
  return p == std::string::npos ? 0 : p + 1;
}

std::size_t PosNoCase(const std::string& pattern, const std::string& text) {
  if (pattern.empty()) return 0;
  // Lowering keeps every byte at its index, so the position found in the copies is valid in the
  // original text.
  return PosFrom(LowerCase(pattern), LowerCase(text), 1);
}

std::string ReplaceNoCase(const std::string& text, const std::string& pattern, const std::string& by,
                          bool firstOnly) {
  if (pattern.empty()) return text;
  std::string lower = LowerCase(text), key = LowerCase(pattern), r;
  std::size_t from = 0;
  // Matches are found in the lowered copy, but the kept stretches come from the original text. For
  // "aXa", pattern "x" and by "yy": a match at 1 gives "a" + "yy", from becomes 2, and the tail
  // "a" makes "ayya".
  for (std::size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, from)) {
    r += text.substr(from, at - from) + by;
    from = at + key.size();
    if (firstOnly) break;
  }
  return r + text.substr(from);
}

std::string LeftStr(const std::string& text, std::size_t n) { return text.substr(0, n); }

std::string CopyFrom(const std::string& text, std::size_t n) {
  // A position of 0 is taken as 1; past the end gives empty. "hello" from 3 gives "llo".
  if (n < 1) n = 1;
  return n > text.size() ? std::string() : text.substr(n - 1);
}

std::string PadRight(const std::string& text, std::size_t width) {
  std::string r = text.substr(0, width);
  r.resize(width, ' ');
  return r;
}

std::string Spaces(std::size_t n) { return std::string(n, ' '); }

std::string Trim(const std::string& text) { return std::string(TrimView(text)); }

std::string EscapeControls(const std::string& text) {
  std::string r;
  r.reserve(text.size());
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) {
      r += '^';
      // Flipping bit 0x40 turns 1 into 'A', 27 into '[' and 127 into '?'.
      r += static_cast<char>(u ^ 0x40);
    } else {
      r += c;
    }
  }
  return r;
}

tNameFault CheckRelativeName(const std::string& name) {
  // The checks run in this order, so a name with both a control character and a leading "/"
  // reports nfControl.
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return nfControl;
  }
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return nfAbsolute;
  if (name.size() >= 2 && name[1] == ':' && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    return nfDrive;
  bool win32 = Platform().IsWin32();
  std::size_t start = 0;
  // `<=` lets the last component (and the empty one of an empty name) be checked; then `start`
  // becomes size + 1 and the loop ends.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    // The Win32 rule below also needs two dots, so "." and ". " still pass.
    if (part == "..") return nfParent;
    // Windows drops trailing dots and blanks from a name, so "..." and ".. " climb too.
    if (win32 && part.size() > 1 && part.find_first_not_of(". ") == std::string::npos && std::count(part.begin(), part.end(), '.') >= 2)
      return nfParent;
    start = end + 1;
  }
  return nfNone;
}

std::string TrimLeft(const std::string& text) {
  std::size_t b = 0;
  while (b < text.size() && static_cast<unsigned char>(text[b]) <= 32) ++b;
  return text.substr(b);
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = UpperChar(c);
  return text;
}

std::string LowerCase(std::string text) {
  for (char& c : text) c = LowerChar(c);
  return text;
}

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerChar(a[i]) != LowerChar(b[i])) return false;
  return true;
}

bool ParseInt32(std::string_view text, int& value) {
  // Up to nine plain digits, the usual case (sizes in install.dat), need no sign and cannot
  // leave the range.
  if (!text.empty() && text.size() <= 9) {
    int v = 0;
    std::size_t n = 0;
    for (; n < text.size(); ++n) {
      const unsigned digit = static_cast<unsigned char>(text[n]) - unsigned('0');
      // The unsigned subtraction makes any byte below '0' wrap to a large value, so one comparison
      // rejects both sides of the digit range.
      if (digit > 9) break;
      v = v * 10 + static_cast<int>(digit);
    }
    // A sign or any other byte leaves the fast path early and falls through to the general parse.
    if (n == text.size()) {
      value = v;
      return true;
    }
  }
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // The bound INT_MAX + 1 keeps `v` from overflowing and still admits "-2147483648", whose
    // magnitude it is; "+2147483648" is then refused by the range check.
    if (v > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT_MAX || v < INT_MIN) return false;
  value = static_cast<int>(v);
  return true;
}

std::string IncludeTrailingSeparator(const std::string& path) {
  char sep = Platform().PathSep();
  if (!path.empty() && path.back() == sep) return path;
  // An empty path becomes the separator alone.
  return path + sep;
}

std::string StripPath(const std::string& path) {
  // Win32 takes "/" as a separator as well as "\".
  auto p = Platform().IsWin32() ? path.find_last_of("\\/") : path.find_last_of('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ForceExtension(const std::string& name, const std::string& extension) {
  auto dot = name.find_last_of('.');
  if (dot == std::string::npos) return LimitText(name + "." + extension);
  // "a.b\c" with "txt" cuts at the dot in the directory and gives "a.txt"; the result is cut to
  // kMaxText.
  return LimitText(name.substr(0, dot + 1) + extension);
}

std::string ChangeFileExt(const std::string& name, const std::string& extension) {
  auto sep = name.find_last_of(Platform().PathSep());
  auto dot = name.find_last_of('.');
  // A dot before the last separator belongs to a directory: under Win32, "a.b\c" with ".txt" gives
  // "a.b\c.txt".
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
    return LimitText(name + extension);
  return LimitText(name.substr(0, dot) + extension);
}

bool FileExists(const std::string& name) { return Platform().FileExists(name); }

bool DirExists(const std::string& dir) {
  // Asks for the "." entry of the directory: "C:\tmp" becomes "C:\tmp\.".
  return Platform().DirExists(IncludeTrailingSeparator(dir) + ".");
}

bool ForceDirs(const std::string& path) {
  std::string full = IncludeTrailingSeparator(path);
  char sep = Platform().PathSep();
  // Each separator ends a prefix to create, shortest first: "a\b" becomes "a\b\" and makes "a",
  // then "a\b". A leading separator gives an empty prefix, which is skipped.
  for (std::size_t i = 0; i < full.size(); ++i) {
    if (full[i] != sep) continue;
    std::string prefix = full.substr(0, i);
    if (prefix.empty() || DirExists(prefix)) continue;
    // A failed MakeDir counts only when the directory still does not exist, as when it appeared
    // meanwhile.
    if (!Platform().MakeDir(prefix) && !DirExists(prefix)) return false;
  }
  return true;
}

bool ReadLine(std::FILE* file, std::string& line) {
  // One buffer for every call, grown as needed: reading a file line by line allocates
  // nothing per line.
  struct tBuffer {
    char* Data = nullptr;
    std::size_t Capacity = 0;
    ~tBuffer() { std::free(Data); }
  };
  thread_local tBuffer buf;
  line.clear();
  long n = GetLine(&buf.Data, &buf.Capacity, file);  // keeps NUL bytes, unlike fgets
  if (n <= 0) return false;
  line.assign(buf.Data, static_cast<std::size_t>(n));
  // n > 0, so the line is not empty here; the "\r" test needs its own check because a line of only
  // "\n" is empty after the first pop.
  if (line.back() == '\n') line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool WriteLine(std::FILE* file, const std::string& line) {
  return std::fwrite(line.data(), 1, line.size(), file) == line.size() &&
         std::fputs(Platform().LineEnd(), file) >= 0;
}
