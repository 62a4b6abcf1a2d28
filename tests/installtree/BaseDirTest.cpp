/*
 * Tests the base-directory parameter of the install tree root. It covers how an entered value is
 * stored and turned into a target directory for each platform personality, which names CheckParam
 * rejects, and which questions it asks before using or creating the directory. Cases set a
 * personality whose drive map puts C: in a temporary directory, and use a scripted asker that
 * records each question and returns preset answers. CheckParam signals a refusal by throwing
 * eParamError, which Check turns into a message and a help context. The file also checks when
 * CheckDriveSpace asks about free space and how ShortOfSpaceQuestion words its question.
 */
#include <gtest/gtest.h>

#include "installtree/Errors.h"
#include "installtree/InstDataRoot.h"
#include "platform/HostPlatform.h"
#include "testutil/TestUtil.h"

using testutil::tPersonalityScope;
using testutil::tScriptedAsk;
using testutil::tTempDir;

namespace {

// The default values, <accepted> and help context -1, stand for a CheckParam call that returned
// without throwing.
struct tCheck {
  std::string Message = "<accepted>";
  int HelpContext = -1;
};

// Only eParamError is caught here; any other exception passes through to the test.
tCheck Check(tInstDataRoot& root) {
  try {
    root.CheckParam();
  } catch (const eParamError& e) {
    return {e.what(), e.HelpContext};
  }
  return {};
}

}  // namespace

TEST(BaseDir, PromptAndStoredValuePerPersonality) {
  tTempDir tmp;
  struct tCase {
    tPersonality p;
    std::string entered, stored, target;
  };
  // On Win32, leading backslashes are dropped and the value is stored without a drive, and the
  // target adds C:. On Linux a leading slash is added, and an empty entry becomes /.
  for (const auto& c : std::vector<tCase>{{psWin32, "\\\\QX21", "QX21", "C:\\QX21"},
                                          {psWin32, "QX21\\SUB", "QX21\\SUB", "C:\\QX21\\SUB"},
                                          {psLinux, "opt/qx21", "/opt/qx21", "/opt/qx21"},
                                          {psLinux, "/opt/qx21", "/opt/qx21", "/opt/qx21"},
                                          {psLinux, "", "/", "/"}}) {
    tPersonalityScope scope(c.p, "C=" + tmp.Path.string());
    tInstDataRoot root;
    root.SetParamValue(c.entered);
    EXPECT_EQ(root.GetParamValue(), c.stored) << testutil::Name(c.p) << " entered: " << c.entered;
    EXPECT_EQ(root.GetTargetDir(), c.target) << testutil::Name(c.p) << " entered: " << c.entered;
  }
  {
    tPersonalityScope scope(psWin32, "C=" + tmp.Path.string());
    EXPECT_EQ(tInstDataRoot().GetParamPrompt(), "QX21 base directory (without driveletter)");
  }
  // Once the scope has ended the prompt is the Linux one, which asks for a path from /.
  EXPECT_EQ(tInstDataRoot().GetParamPrompt(), "QX21 base directory (from /)");
}

TEST(BaseDir, BadNamesAreRejectedBeforeAnyQuestion) {
  tTempDir tmp;
  struct tCase {
    tPersonality p;
    std::string baseDir, message;
  };
  // On Linux a colon counts as a drive letter and a backslash makes the name invalid, and the
  // value must start with /. On Win32 the value has no drive and needs no leading separator.
  std::vector<tCase> cases = {{psWin32, "", "base directory name required"},
                              {psWin32, "C:\\QX21", "no driveletter allowed in base directory"},
                              {psWin32, "QX;21", "invalid directory name"},
                              {psWin32, "QX/21", "invalid directory name"},
                              {psLinux, "/opt/qx:21", "no driveletter allowed in base directory"},
                              {psLinux, "/opt/q\\x", "invalid directory name"},
                              {psLinux, "opt/qx", "The base directory must start with /"},
                              {psLinux, "", "base directory name required"}};
  // Each of these punctuation characters is enough on its own to make a Win32 name invalid.
  for (char c : std::string(",=+<>|\"[]'")) cases.push_back({psWin32, std::string("QX") + c, "invalid directory name"});
  for (const auto& c : cases) {
    tPersonalityScope scope(c.p, "C=" + tmp.Path.string());
    tScriptedAsk ask;
    tInstDataRoot root;
    root.BaseDir = c.baseDir;
    tCheck r = Check(root);
    EXPECT_EQ(r.Message, c.message) << testutil::Name(c.p) << " base dir: " << c.baseDir;
    // Every naming refusal carries help context 0, unlike the 1 that follows a user's No.
    EXPECT_EQ(r.HelpContext, 0) << c.baseDir;
    // Name checks fail before any question is asked.
    EXPECT_TRUE(ask.Asked.empty()) << c.baseDir;
  }
}

TEST(BaseDir, AnExistingDirectoryIsUsedUnlessTheUserSaysNo) {
  tTempDir tmp;
  testutil::fs::create_directories(tmp.Path / "qx21");
  struct tCase {
    tAnswer answer;
    std::string message;
    int help;
  };
  // Only No refuses the existing directory; Cancel is treated like Yes.
  for (const auto& c : std::vector<tCase>{{anYes, "<accepted>", -1},
                                          {anCancel, "<accepted>", -1},
                                          {anNo, "Please enter a different directory.", 1}}) {
    tScriptedAsk ask({c.answer});
    tInstDataRoot root;
    root.SetParamValue(tmp / "qx21");
    tCheck r = Check(root);
    EXPECT_EQ(r.Message, c.message) << "answer " << c.answer;
    EXPECT_EQ(r.HelpContext, c.help);
    ASSERT_EQ(ask.Asked.size(), 1u);
    // The question joins its two sentences with \\r.
    EXPECT_EQ(ask.Asked[0], "Directory " + (tmp / "qx21") + " exists.\rUse it?");
  }
}

TEST(BaseDir, AMissingDirectoryIsCreatedUnlessTheUserSaysNo) {
  tTempDir tmp;
  {
    tScriptedAsk ask({anNo});
    tInstDataRoot root;
    root.SetParamValue(tmp / "a/b");
    tCheck r = Check(root);
    EXPECT_EQ(r.Message, "Please enter a different directory.");
    EXPECT_EQ(r.HelpContext, 1);
    EXPECT_EQ(ask.Asked, std::vector<std::string>{"Directory " + (tmp / "a/b") + " does not exist.\rCreate it?"});
    // A refusal creates nothing, not even the parent a.
    EXPECT_FALSE(testutil::fs::exists(tmp.Path / "a"));
  }
  {
    tScriptedAsk ask({anCancel});  // Esc creates it too
    tInstDataRoot root;
    root.SetParamValue(tmp / "a/b");
    EXPECT_EQ(Check(root).Message, "<accepted>");
    // Both levels, a and b, are created in one step.
    EXPECT_TRUE(testutil::fs::is_directory(tmp.Path / "a" / "b"));
  }
}

TEST(BaseDir, CreationFailureNamesThePathAsTyped) {
  tTempDir tmp;
  testutil::WriteFile(tmp / "file", "x");
  tScriptedAsk ask({anYes});
  tInstDataRoot root;
  root.SetParamValue(tmp / "file/Sub");
  // Creation fails because a plain file sits where a directory is needed. The message names the
  // value as entered.
  EXPECT_EQ(Check(root).Message, "Can't create " + (tmp / "file/Sub"));
}

TEST(BaseDir, LinuxKeepsTheTypedCaseOfTheInstallationDirectory) {
  tTempDir tmp;
  tScriptedAsk ask({anYes});
  tInstDataRoot root;
  // NameCase 2 leaves the Linux directory as typed: My qx21 keeps its spelling.
  root.NameCase = 2;
  root.SetParamValue(tmp / "My qx21/Sub");
  EXPECT_EQ(Check(root).Message, "<accepted>");
  EXPECT_TRUE(testutil::fs::is_directory(tmp.Path / "My qx21" / "Sub"));
}

TEST(BaseDir, Win32CreatesTheDirectoryInTheChosenNameCase) {
  tTempDir tmp;
  // D: maps to tmp/d, so the Win32 target can be checked on the host disk.
  tPersonalityScope scope(psWin32, "C=" + tmp.Path.string() + ";D=" + (tmp / "d"));
  testutil::fs::create_directories(tmp.Path / "d");
  tScriptedAsk ask({anYes, anYes});
  tInstDataRoot root;
  root.NameCase = 2;
  root.Drive = 'D';
  root.SetParamValue("qx21\\my tools");
  EXPECT_EQ(Check(root).Message, "<accepted>");
  EXPECT_EQ(ask.Asked[0], "Directory D:\\qx21\\my tools does not exist.\rCreate it?");
  // NameCase 2 capitalises each word on disk (Qx21, My Tools), although the question shows the
  // name as it was typed.
  EXPECT_TRUE(testutil::fs::is_directory(tmp.Path / "d" / "Qx21" / "My Tools"));
  root.SetParamValue("QX21\\MY TOOLS");
  // The differently cased value finds the directory made just before, so the second question asks
  // to use it rather than create it.
  EXPECT_EQ(Check(root).Message, "<accepted>") << "found again without regard to case";
  EXPECT_EQ(ask.Asked[1], "Directory D:\\QX21\\MY TOOLS exists.\rUse it?");
}

namespace {

// A drive C: with a known amount of free space, so the comparison is exact.
class tFixedFreeSpace : public tLinuxPlatform {
 public:
  // CheckDriveSpace('c') reads drive number 3. Every other drive reports 0 free bytes.
  int64_t FreeBytes(int driveNumber) override { return driveNumber == 3 ? Bytes : 0; }
  int64_t Bytes = 0;
};

}  // namespace

TEST(BaseDir, CheckDriveSpaceAsksOnlyWhenTheSelectionIsLarger) {
  // A single component of size 1000, which the free-space cases below treat as KiB.
  auto root = testutil::TreeFrom("[A]@P@G\n[AA]D@P@big@1000@@x\n");
  auto platform = std::make_unique<tFixedFreeSpace>();
  tFixedFreeSpace& drive = *platform;
  InstallPlatform(std::move(platform));
  struct tCase {
    int64_t freeBytes;
    std::deque<tAnswer> answers;
    bool result;
    bool asked;
  };
  // 1000 KiB is 1024000 bytes. Free bytes are rounded to the nearest KiB: 1024000-511 is 999.50
  // KiB and counts as 1000, while 1024000-513 is 999.499 KiB, counts as 999 and is short.
  for (const auto& c : std::vector<tCase>{{1000 * 1024, {}, true, false},        // exactly enough
                                          {1000 * 1024 - 511, {}, true, false},  // rounds up to enough
                                          {1000 * 1024 - 513, {anYes}, true, true},
                                          {0, {anNo}, false, true},
                                          {0, {anCancel}, false, true}}) {
    drive.Bytes = c.freeBytes;
    tScriptedAsk ask(c.answers);
    EXPECT_EQ(root->CheckDriveSpace('c'), c.result) << "free bytes " << c.freeBytes;
    EXPECT_EQ(ask.Asked.size(), c.asked ? 1u : 0u) << "free bytes " << c.freeBytes;
    if (c.asked) {
      EXPECT_EQ(ask.Asked[0], "This drive does not have enough free space for all selected components. Continue anyway?");
    }
  }
  // The personality is set back to Linux after the platform was replaced for this test.
  SelectPersonality(psLinux);
}

TEST(ShortOfSpaceQuestion, AsksOnlyWhenTheSelectionDoesNotFit) {
  struct tCase {
    int64_t requiredKiB, freeBytes;
    std::string question;
  };
  const int64_t MiB = 1024 * 1024;
  // Required KiB are rounded up to MiB, so 2049 KiB shows as 3 MiB. Free bytes are rounded down,
  // so 10 MiB + 5 bytes shows as 10. A negative free value means unknown and asks nothing.
  const tCase cases[] = {
      {1024, 2 * MiB, ""},
      {2048, 2 * MiB, ""},                   // exactly enough
      {0, 0, ""},                            // nothing to install
      {5000, -1, ""},                        // free space unknown: nothing to ask
      {2049, 2 * MiB, "Not enough free space: 3 MiB required, 2 MiB available. Install anyway?"},
      {2000000000, 10 * MiB + 5, "Not enough free space: 1953125 MiB required, 10 MiB available. Install anyway?"},
      {1, 0, "Not enough free space: 1 MiB required, 0 MiB available. Install anyway?"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShortOfSpaceQuestion(c.requiredKiB, c.freeBytes), c.question)
        << "required " << c.requiredKiB << " KiB, free " << c.freeBytes << " bytes";
}
