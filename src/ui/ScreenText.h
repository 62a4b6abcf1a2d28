#pragma once
// Text helpers for the screen that need no terminal: the byte-to-character mapping of our
// 8-bit texts, word wrapping for static texts and message boxes, and hot-key markers.

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

// The characters a byte text stands for. Valid UTF-8 is decoded as such (current readme
// files are often written that way); anything else is taken as code page 437, byte by
// byte, so no byte is ever dropped. Tabs become blanks. A UTF-8 text whose last character
// was cut in two by a length limit shows without that fragment.
std::wstring ToWide(const std::string& bytes);
// `text` cut to at most `limit` bytes; a UTF-8 text is cut before the character that
// would not fit whole.
std::string CutText(const std::string& text, std::size_t limit);
// The character code page 437 gives to one byte.
wchar_t Cp437Char(unsigned char byte);

// Splits `text` into lines of at most `width` characters, breaking at blanks where it can
// and inside a word only when the word alone is too long. "\r\n", "\r" and "\n" force a
// break. An empty text gives no lines.
std::vector<std::string> WordWrap(const std::string& text, std::size_t width);

// The design texts mark the hot key with "~" on both sides ("I~n~stall"); the screen
// library marks it with one "&" before the letter ("I&nstall"). A literal "&" is doubled.
std::string HotKeyText(const std::string& tildeText);
// The text without its hot-key markers ("Install").
std::string PlainText(const std::string& tildeText);

// Characters typed by the user, as bytes: ASCII as it is, anything else as UTF-8.
std::string FromWide(const std::wstring& chars);

}  // namespace ui
