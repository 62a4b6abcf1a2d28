#pragma once
// Texts are 8-bit throughout the program; the Win32 host's wide-character calls take
// UTF-16. The one rule between the two is UTF-8, both ways:
// - a text handed to the system is read as UTF-8. A text that is not valid UTF-8 (a stray
//   byte, an overlong or cut-off sequence, an encoded surrogate, a code above U+10FFFF) is
//   refused, and the call fails with EILSEQ: no code page is guessed, no name is mangled;
// - a text from the system becomes UTF-8; a lone surrogate, which Windows names may hold,
//   becomes U+FFFD.
// ASCII passes unchanged both ways, so every name that install.dat, the answers or the
// archives give in ASCII reaches the system as written.

#include <string>
#include <string_view>

// False (and `out` undefined) when `text` is not valid UTF-8.
bool Utf8ToUtf16(std::string_view text, std::u16string& out);
std::string Utf16ToUtf8(std::u16string_view text);

// Appends the UTF-8 form of code point `c` (at most U+10FFFF).
void AppendUtf8(char32_t c, std::string& out);
