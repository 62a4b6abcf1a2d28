/*
 * Checks the pure text helpers the screen front end uses: word wrapping at blanks and line breaks,
 * turning bytes into wide characters and back, hot-key markers, and the progress bar arithmetic.
 * Each test runs a table of cases and labels any failure with its inputs.
 */
#include <gtest/gtest.h>

#include "app/ScreenText.h"

namespace {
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
  // CR, LF and CRLF each break a line, and two CRs in a row give an empty line. A word longer than
  // the width is cut into width-sized pieces, and a run of blanks at a break is dropped.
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
  // Valid UTF-8 is decoded; any other byte, including a cut sequence, is mapped on its own. A tab
  // becomes one blank.
  const tCase cases[] = {
      {"plain", L"plain"},
      {"caf\xe9", L"caf\u0398"},             // 8-bit byte: code page 437, not dropped
      {"\xb1\xb2", L"\u2592\u2593"},         // the progress bar's shades
      {"caf\xc3\xa9", L"caf\u00e9"},         // valid UTF-8
      {"a\tb", L"a b"},
      {"\xc3", L"\u251c"},                   // cut UTF-8 sequence: taken as 8-bit
  };
  for (const auto& c : cases) EXPECT_EQ(ToWide(c.bytes), c.chars) << "bytes='" << c.bytes << "'";
  // An embedded NUL is kept, so three bytes give three characters.
  EXPECT_EQ(ToWide(std::string("a\0b", 3)).size(), 3u);
}

TEST(ScreenText, HotKeyMarkers) {
  struct tCase {
    std::string tilde, amp, plain;
  };
  // A character between tildes is the hot key, shown as &X; a literal & is doubled so it isn't
  // read as a marker, and PlainText drops the markers.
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

TEST(ScreenText, ProgressFillAndApply) {
  struct tFill {
    int64_t current, max;
    int width, filled;
  };
  // The same fill and apply tables as in ProgressTest: truncating division, held to 0..width, with
  // a zero max counting as full.
  for (auto c : {tFill{0, 0, 54, 54}, tFill{0, 10, 54, 0}, tFill{5, 10, 54, 27}, tFill{9, 10, 54, 48},
                 tFill{10, 10, 54, 54}, tFill{12, 10, 54, 54}, tFill{50000, 100000, 54, 27},
                 tFill{1, 3, 54, 18}, tFill{-3, 10, 54, 0}})
    EXPECT_EQ(ProgressFill(c.current, c.max, c.width), c.filled)
        << "current=" << c.current << " max=" << c.max << " width=" << c.width;

  struct tApply {
    int64_t current, max;
    long v;
    int64_t result;
  };
  for (auto c : {tApply{0, 10, -1, 1}, tApply{4, 10, -2, 6}, tApply{0, 100, 40, 40}, tApply{30, 100, 250, 100},
                 tApply{30, 100, 0, 0}})
    EXPECT_EQ(ProgressApply(c.current, c.max, c.v), c.result)
        << "current=" << c.current << " max=" << c.max << " v=" << c.v;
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
    // Encoding and then decoding must give back the typed text unchanged.
    EXPECT_EQ(ToWide(FromWide(c.typed)), c.typed) << "bytes='" << c.bytes << "'";
  }
}
