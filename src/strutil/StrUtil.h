#pragma once
// Short-text and file-name routines. Texts are bytes; positions are 1-based, 0 = not found.
// File-name routines use the running personality's path separator.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

// Longest text the installer's fields, lines and messages hold.
constexpr std::size_t kMaxText = 255;

// The text cut to at most `limit` characters.
std::string LimitText(const std::string& text, std::size_t limit = kMaxText);

// Returns the text before the first `separator` and leaves what follows it in `text`.
// Without a separator: returns the whole text and leaves `text` empty.
std::string CutAt(char separator, std::string& text);

std::size_t LastPos(const std::string& pattern, const std::string& text);
std::size_t PosFrom(const std::string& pattern, const std::string& text, std::size_t start);
// As PosFrom from position 1, ignoring ASCII case.
std::size_t PosNoCase(const std::string& pattern, const std::string& text);
// Replaces every occurrence of `pattern` (ignoring ASCII case), or only the first, in one
// pass from the left: a replacement that itself holds the pattern is not scanned again.
std::string ReplaceNoCase(const std::string& text, const std::string& pattern, const std::string& by,
                          bool firstOnly = false);
std::string LeftStr(const std::string& text, std::size_t n);
std::string CopyFrom(const std::string& text, std::size_t n);
// Cut to `width` characters or padded with blanks to it.
std::string PadRight(const std::string& text, std::size_t width);
std::string Spaces(std::size_t n);

// Control characters (codes 0 to 31 and 127) in caret form ("^A", "^[", "^?"), so that a
// name from outside cannot break or forge a line of FileList.txt or the log.
std::string EscapeControls(const std::string& text);

// Why a name from outside (install.dat, a list file) may not be joined below a directory.
enum tNameFault {
  nfNone,       // a plain relative name
  nfParent,     // a ".." component (under Win32 also "...", ". ." and the like)
  nfAbsolute,   // begins with a path separator
  nfDrive,      // begins with a drive letter and ":"
  nfControl,    // holds a control character
};
// Both "/" and "\" count as separators, whatever the personality.
tNameFault CheckRelativeName(const std::string& name);

// Removes every character with a code from 0 to 32 at both ends (tabs count as blanks).
std::string Trim(const std::string& text);
// The same without a copy: the part of `text` that Trim keeps.
inline std::string_view TrimView(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
  return text.substr(b, e - b);
}
std::string TrimLeft(const std::string& text);

// The top bit of every zero byte of `w` set, and no bit of a byte before the first zero
// byte (bytes after it may show one): on a little-endian machine the lowest set bit tells
// the first zero byte.
constexpr uint64_t ZeroBytes(uint64_t w) { return (w - 0x0101010101010101u) & ~w & 0x8080808080808080u; }

// The first `c` in [from, end), or end. Eight bytes a step where the machine allows; the
// fields of install.dat lines are too short for a library call to pay.
inline const char* FindChar(const char* from, const char* end, char c) {
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t pattern = 0x0101010101010101u * static_cast<unsigned char>(c);
    for (; end - from >= 8; from += 8) {
      uint64_t w;
      std::memcpy(&w, from, sizeof w);
      if (const uint64_t hit = ZeroBytes(w ^ pattern)) return from + std::countr_zero(hit) / 8;
    }
  }
  while (from != end && *from != c) ++from;
  return from;
}
// ASCII letters only.
inline char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
inline char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
std::string UpperCase(std::string text);   // ASCII letters only
std::string LowerCase(std::string text);   // ASCII letters only
bool SameText(const std::string& a, const std::string& b);  // equal without regard to ASCII case
// Signed decimal with optional sign; false for anything else or a value outside 32 bits.
bool ParseInt32(std::string_view text, int& value);

std::string IncludeTrailingSeparator(const std::string& path);
// The text after the last path separator; the whole path when it holds none.
std::string StripPath(const std::string& path);
// Replaces the text after the last "." anywhere in the name (directories included) by
// `extension` (given without "."); a name without "." gets "." and the extension.
std::string ForceExtension(const std::string& name, const std::string& extension);
// Replaces the extension of the file-name part (the text from its last "." on) by
// `extension` (given with "."); appends it when the file-name part has none.
std::string ChangeFileExt(const std::string& name, const std::string& extension);

bool FileExists(const std::string& name);
bool DirExists(const std::string& dir);
// Creates every missing directory along the path; true when all exist at the end.
bool ForceDirs(const std::string& path);

// Reads one text line without its line end ("\n", "\r\n"). False at the end of the file
// when nothing was read; std::ferror tells a read error apart.
bool ReadLine(std::FILE* file, std::string& line);
// Writes the text and the personality's line end; false on a write error.
bool WriteLine(std::FILE* file, const std::string& line);
