/*
 * Checks ReadTextLines, which loads a file as display lines with tabs expanded and each line cut
 * to a fixed length, and tScrollPos, whose ScrollTo holds the scroll offsets so that the last line
 * and column stay in view.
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
  // Lines are cut at 255 characters. A tab goes to the next multiple of 8 (a tab after one
  // character becomes 7 blanks), and that expansion is cut too: 250 y's plus a tab reach 255 with
  // 5 blanks, and the z is lost. A trailing line end adds no extra empty line.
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
  // A missing file or a directory gives no lines instead of an error.
  EXPECT_TRUE(ReadTextLines(tmp / "missing.txt").empty());
  EXPECT_TRUE(ReadTextLines(tmp.Path.string()).empty()) << "a directory reads as nothing";
}

TEST(TextLines, ScrollLimitsKeepTheLastLineAndColumnInView) {
  tScrollPos s;
  s.Lines = 1000;
  s.Longest = 120;
  s.Width = 78;
  s.Height = 10;
  // Top is held to Lines-Height = 1000-10 = 990 and Left to Longest-Width = 120-78 = 42.
  s.ScrollTo(1000, 5000);
  EXPECT_EQ(s.Top, 990);
  EXPECT_EQ(s.Left, 42);
  s.ScrollTo(-5, -5);
  EXPECT_EQ(s.Top, 0);
  EXPECT_EQ(s.Left, 0);
  s.Lines = 3;
  s.Longest = 10;
  s.ScrollTo(4, 4);
  // When the content is smaller than the view, the upper limit is 0, so any request ends at 0.
  EXPECT_EQ(s.Top, 0) << "fewer lines than rows never scroll";
  EXPECT_EQ(s.Left, 0);
}
