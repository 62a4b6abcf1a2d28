/*
 * Table-driven checks of the ui text helpers: word wrapping to a width, turning bytes into wide
 * screen characters, cutting text to a byte limit, converting tilde hot-key markers, and turning
 * typed wide characters into UTF-8 bytes. Each row is checked on its own and reports its input on
 * failure. The cut test also requires the cut text's wide form to be a prefix of the whole text's,
 * so cutting never changes whether bytes are read as UTF-8 or as 8-bit.
 */
#include <gtest/gtest.h>

#include "ui/ScreenText.h"

using namespace ui;

namespace {
// Brackets each line so empty lines stay visible: {"a", ""} gives "[a][]", and no lines give "".
std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += "[" + l + "]";
  return s;
}
}  // namespace

TEST(ScreenText, WordWrapBreaksAtBlanksAndForcedBreaks) {
  struct tCase {
    std::string text;
    std::size_t width;
    std::string lines;
  };
  // A lone \r or \n breaks, \r\n counts once, and two breaks in a row leave an empty line. Runs of
  // blanks vanish at a break. A word longer than the width is split every width bytes, so 16
  // letters at width 5 give 5, 5, 5 and 1.
  const tCase cases[] = {
      {"", 10, ""},
      {"short", 10, "[short]"},
      {"exactly ten", 11, "[exactly ten]"},
      {"one two three four", 9, "[one two][three][four]"},
      {"Directory /opt/x exists.\rUse it?", 40, "[Directory /opt/x exists.][Use it?]"},
      {"a\r\nb\nc", 5, "[a][b][c]"},
      {"first\r\rthird", 10, "[first][][third]"},
      {"abcdefghijklmnop", 5, "[abcde][fghij][klmno][p]"},
      {"word    spaced", 6, "[word][spaced]"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Join(WordWrap(c.text, c.width)), c.lines) << "text='" << c.text << "' width=" << c.width;
}

TEST(ScreenText, ToWideKeepsEveryByte) {
  struct tCase {
    std::string bytes;
    std::wstring chars;
  };
  // Valid UTF-8 is decoded. A broken sequence before the end turns every byte into a code page 437
  // character. A sequence cut off at the very end is dropped once earlier text was UTF-8, but a
  // lone lead byte is shown as 8-bit.
  const tCase cases[] = {
      {"plain", L"plain"},
      {"caf\xe9", L"caf\u0398"},             // 8-bit byte: code page 437, not dropped
      {"\xb1\xb2", L"\u2592\u2593"},         // the progress bar's shades
      {"caf\xc3\xa9", L"caf\u00e9"},         // valid UTF-8
      {"a\tb", L"a b"},
      {"\xc3", L"\u251c"},                   // a lone lead byte: taken as 8-bit
      {"\xc3\xa9t\xc3", L"\u00e9t"},          // UTF-8 cut inside its last character
      {"\xc3\xa9t\xe2\x82", L"\u00e9t"},
      {"\xc3\xa9\xc3t", L"\u251c\u2310\u251ct"},  // broken in the middle: 8-bit
  };
  for (const auto& c : cases) EXPECT_EQ(ToWide(c.bytes), c.chars) << "bytes='" << c.bytes << "'";
  // An embedded NUL is kept as its own character rather than ending the text.
  EXPECT_EQ(ToWide(std::string("a\0b", 3)).size(), 3u);
}

TEST(ScreenText, CutTextKeepsWholeCharacters) {
  struct tCase {
    std::string text;
    std::size_t limit;
    std::string cut;
  };
  const std::string e = "\xc3\xa9", euro = "\xe2\x82\xac";
  // The limit counts bytes: "ab" plus a two-byte é at limit 3 stops before the é. Text that is not
  // UTF-8 is cut at the byte.
  const tCase cases[] = {
      {"short", 255, "short"},
      {"abcdef", 3, "abc"},
      {"ab" + e + "cd", 3, "ab"},                  // not half an é
      {"ab" + e + "cd", 4, "ab" + e},
      {"a" + euro + euro, 6, "a" + euro},          // inside the second euro sign
      {"a" + euro + euro, 7, "a" + euro + euro},
      {"ab\xc3\xa9" "cd\x82", 3, "ab\xc3"},       // not UTF-8: bytes, as before
      {std::string(254, 'x') + e, 255, std::string(254, 'x')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CutText(c.text, c.limit), c.cut) << "text='" << c.text.substr(0, 20) << "' limit=" << c.limit;
    // Whatever the cut, the screen shows characters of the same kind as the whole text.
    EXPECT_EQ(ToWide(c.text).substr(0, ToWide(CutText(c.text, c.limit)).size()), ToWide(CutText(c.text, c.limit)))
        << "text='" << c.text.substr(0, 20) << "' limit=" << c.limit;
  }
}

TEST(ScreenText, HotKeyMarkers) {
  struct tCase {
    std::string tilde, amp, plain;
  };
  // A letter between tildes gets "&" in front of it, a literal "&" is doubled, and the plain form
  // drops the markers.
  const tCase cases[] = {
      {"~N~ext", "&Next", "Next"},
      {"I~n~stall", "I&nstall", "Install"},
      {"Abort", "Abort", "Abort"},
      {"E~x~it", "E&xit", "Exit"},
      {"Tools & ~D~ocs", "Tools && &Docs", "Tools & Docs"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HotKeyText(c.tilde), c.amp) << c.tilde;
    EXPECT_EQ(PlainText(c.tilde), c.plain) << c.tilde;
  }
}

TEST(ScreenText, TypedCharactersBecomeUtf8AndDecodeBack) {
  struct tCase {
    std::wstring typed;
    std::string bytes;
  };
  const tCase cases[] = {
      {L"/opt/qx21", "/opt/qx21"},
      {L"/opt/caf\u00e9", "/opt/caf\xc3\xa9"},
      {L"\u20ac", "\xe2\x82\xac"},
      {L"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FromWide(c.typed), c.bytes) << "bytes='" << c.bytes << "'";
    // Decoding the bytes again must give back exactly what was typed.
    EXPECT_EQ(ToWide(FromWide(c.typed)), c.typed) << "bytes='" << c.bytes << "'";
  }
}
