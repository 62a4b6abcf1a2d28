/*
 * Checks how tLogLines shapes the lines it is sent, and how tLogCollector, set with SetNotify,
 * gathers lines, saves them and keeps other broadcasts aside.
 */
#include "installtree/LogLines.h"

#include <gtest/gtest.h>

#include "testutil/TestUtil.h"

// A line starting with '~' is appended to the line before it, without the tilde. CR and LF each
// become a blank. A line is cut at 255 characters: 250 x plus " 123456789" keeps " 1234". Control
// bytes are shown in caret form, so ESC becomes ^[ and DEL becomes ^?.
TEST(LogLines, TildeJoinsTheLastLineAndLineBreaksBecomeBlanks) {
  struct tCase {
    std::vector<std::string> sent, shown;
  };
  for (const auto& c : std::vector<tCase>{
           {{"Updating x", "~ OK"}, {"Updating x OK"}},
           {{"a\r\nb"}, {"a  b"}},
           {{"~ lonely"}, {" lonely"}},
           {{"one", "", "~ two", "~~"}, {"one", " two~"}},
           {{std::string(250, 'x'), "~ 123456789"}, {std::string(250, 'x') + " 1234"}},
           {{std::string(300, 'y')}, {std::string(255, 'y')}},
           // A name from outside cannot forge a line or drive the terminal.
           {{"Unp a\x1b[2Jb\x01\tc", "~ \x7f"}, {"Unp a^[[2Jb^A^Ic ^?"}},
       }) {
    tLogLines log;
    for (const auto& s : c.sent) log.Add(s);
    EXPECT_EQ(log.Lines(), c.shown) << "first sent: " << c.sent[0].substr(0, 20);
  }
}

// Saving writes the joined lines, each ending in LF. A save into a missing directory adds a line
// giving the path and the reason. The progress step is kept in Others, not in Log.
TEST(LogLines, TheCollectorSavesOnRequestAndLogsAFailedSave) {
  testutil::tTempDir tmp;
  tLogCollector collector;
  SetNotify(&collector);
  Broadcast(cmLogLine, 0, "first");
  Broadcast(cmLogLine, 0, "~ done");
  Broadcast(cmProgressStep, -1);
  Broadcast(cmSaveLog, 0, tmp / "qxinst.log");
  EXPECT_EQ(testutil::ReadFile(tmp / "qxinst.log"), "first done\n");
  Broadcast(cmSaveLog, 0, tmp / "missing/qxinst.log");
  SetNotify(nullptr);
  ASSERT_EQ(collector.Log.Lines().size(), 2u);
  EXPECT_EQ(collector.Log.Lines()[1].rfind("Could not save the log to " + (tmp / "missing/qxinst.log") + ": ", 0), 0u);
  ASSERT_EQ(collector.Others.size(), 1u);
  EXPECT_EQ(collector.Others[0].Command, cmProgressStep);
  EXPECT_EQ(collector.Others[0].Value, -1);
}
