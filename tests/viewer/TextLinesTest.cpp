/*
 * Writes small files into a temporary directory and checks how ReadTextLines splits them into
 * lines, cuts each one at 255 bytes and expands tabs. It also checks how ReadTextLines reports
 * files it cannot read, and how tScrollPos clamps its position.
 */
#include <gtest/gtest.h>

#include "testutil/TestUtil.h"
#include "viewer/TextLines.h"

using testutil::tTempDir;
using testutil::WriteFile;

TEST(TextLines, ReadsLinesCutAndTabsExpanded) {
  tTempDir tmp;
  struct tCase {
    std::string content;
    std::vector<std::string> lines;
  };
  const std::string longLine(300, 'x');
  // Tabs stop every eight columns, so "a" plus a tab pads to column 8. 250 y's and a tab pad to
  // 255, and the "z" falls past the cut. A CR before LF is dropped, and a final newline adds no
  // empty line.
  const tCase cases[] = {
      {"", {}},
      {"one\ntwo\r\nthree", {"one", "two", "three"}},
      {"\n\n", {"", ""}},
      {"a\tb", {"a       b"}},
      {longLine + "\nnext", {std::string(255, 'x'), "next"}},
      {std::string(250, 'y') + "\tz", {std::string(250, 'y') + "     "}},
  };
  for (const auto& c : cases) {
    WriteFile(tmp / "f.txt", c.content);
    EXPECT_EQ(ReadTextLines(tmp / "f.txt"), c.lines) << "content='" << c.content.substr(0, 40) << "'";
  }
  EXPECT_TRUE(ReadTextLines(tmp / "missing.txt").empty());
  EXPECT_TRUE(ReadTextLines(tmp.Path.string()).empty()) << "a directory reads as nothing";
}

TEST(TextLines, AUtf8LineIsCutBeforeTheCharacterThatDoesNotFit) {
  tTempDir tmp;
  const std::string e = "\xc3\xa9";
  // The two-byte character would take bytes 255 and 256. The lone \xe9 byte followed by "t" is not
  // valid UTF-8, so the second line is cut as 8-bit text.
  WriteFile(tmp / "f.txt", std::string(254, 'x') + e + "tail\n" + std::string(254, 'y') + "\xe9tail\n");
  auto lines = ReadTextLines(tmp / "f.txt");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(254, 'x')) << "UTF-8: the character that would be cut is left out";
  EXPECT_EQ(lines[1], std::string(254, 'y') + "\xe9") << "8-bit text: cut at 255 bytes";
}

TEST(TextLines, AFileThatCannotBeReadSaysWhy) {
  tTempDir tmp;
  struct tCase {
    std::string path, error;
  };
  WriteFile(tmp / "readme.txt", "fine\n");
  const tCase cases[] = {
      {tmp / "readme.txt", ""},
      {tmp / "licence.txt", "Cannot open " + tmp / "licence.txt" + ": No such file or directory"},
      {tmp.Path.string(), "Cannot read " + tmp.Path.string() + ": Is a directory"},
  };
  for (const auto& c : cases) {
    // It starts as "stale", so the readable case shows that the error is cleared, not left alone.
    std::string error = "stale";
    ReadTextLines(c.path, &error);
    EXPECT_EQ(error, c.error) << c.path;
  }
}

TEST(TextLines, ScrollLimitsKeepTheLastLineAndColumnInView) {
  tScrollPos s;
  s.Lines = 1000;
  s.Longest = 120;
  s.Width = 78;
  s.Height = 10;
  // Top is clamped to Lines minus Height, 1000 - 10 = 990. Left is clamped to Longest minus Width,
  // 120 - 78 = 42.
  s.ScrollTo(1000, 5000);
  EXPECT_EQ(s.Top, 990);
  EXPECT_EQ(s.Left, 42);
  s.ScrollTo(-5, -5);
  EXPECT_EQ(s.Top, 0);
  EXPECT_EQ(s.Left, 0);
  s.Lines = 3;
  s.Longest = 10;
  s.ScrollTo(4, 4);
  EXPECT_EQ(s.Top, 0) << "fewer lines than rows never scroll";
  EXPECT_EQ(s.Left, 0);
}
