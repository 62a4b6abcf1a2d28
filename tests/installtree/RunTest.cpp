/*
 * Runs complete installations of small install.dat texts through tRunFixture and checks the shown
 * log, the saved log, the file list and the files created under the target. Each test reads a
 * tree, installs it with RunInstall, and compares the shown lines against the fixture's Header,
 * Summary and Closing lines. tFailingPackage fails when installed and records its title as a
 * failed package, which drives the package summary. The tests cover install order, failures inside
 * selectable and mandatory groups, critical errors, records that cannot be written, progress
 * notifications, control characters and each personality's file names.
 */
#include <gtest/gtest.h>

#include "installtree/InstDataLeaf.h"
#include "installtree/RunTestSupport.h"

using testutil::ReadFile;
using testutil::WriteFile;
namespace fs = testutil::fs;

namespace {

// Records an update package as failed, as an update action does when its tool refuses.
class tFailingPackage : public tInstDataLeaf {
 public:
  tFailingPackage(tLineFields& fields, const tNodeId& id) : tInstDataLeaf(fields, id) {}
  void Install() override {
    // The title goes into the root's run record, which the summary lists, and MarkFailed then
    // counts the action as failed.
    CurrentRoot()->Run.FailedPackages.push_back(Title);
    MarkFailed();
  }
};

void AddFailingPackage(tInstDataRoot& root, const std::string& id, const std::string& title) {
  // The fields give a selectable node with the title, zero size and empty arguments.
  tLineFields fields("P@" + title + "@0@@");
  // The node is added directly to the root beside the groups read from install.dat; its identifier
  // places it in the walk after them.
  root.AddChild(std::make_unique<tFailingPackage>(fields, id));
}

}  // namespace

using InstallRun = tRunFixture;

TEST_F(InstallRun, ChildrenInstallInIdentifierOrderDepthFirst) {
  // Children run in byte order of their identifiers, not in line order: '1' < 'Z' < 'a'. Subgroup
  // A1 finishes before AZ starts, so the directories come out as one, zz, aa, then b.
  Read("[A]@P@Group\n[Aa]D@P@lower@0@@aa\n[AZ]D@P@upper@0@@zz\n[A1]@P@Sub\n[A1x]D@P@deep@0@@one\n[B]@P@Next\n"
       "[BA]D@P@b@0@@b\n");
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(FileList(), ListFile({" Dir " + Target + "/one/", " Dir " + Target + "/zz/", " Dir " + Target + "/aa/",
                                  " Dir " + Target + "/b/"}));
  EXPECT_EQ(Shown(), Join(Header(), Summary()));
  EXPECT_EQ(SavedLog(), Shown()) << "the saved log ends with the thank-you line";
}

TEST_F(InstallRun, ADirectoryWithoutArgumentConfirmsTheInstallationDirectory) {
  // An empty argument names the target itself, which is listed with a trailing slash.
  Read("[A]@P@G\n[AA]D@P@root@0@@\n");
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(FileList(), ListFile({" Dir " + Target + "/"}));
}

TEST_F(InstallRun, AnEmptyFileList) {
  Read("[A]@P@G\n[AA]O@P@desktop@0@@\n");
  EXPECT_EQ(RunInstall(), "");
  // The list keeps its header and footer even when it has no entries.
  EXPECT_EQ(FileList(), (std::vector<std::string>{"Orvane v2.1 Installation File List - detailed", "", "", "End of log"}));
  EXPECT_TRUE(Collector.Others.empty()) << "a desktop object sends no progress";
}

TEST_F(InstallRun, AFailureInsideASelectableGroupLetsItsSiblingsRun) {
  Read("[A]@P@Tools\n[AA]C@P@missing@1@nowhere.txt@@\n[AB]D@P@after@0@@after\n");
  EXPECT_EQ(RunInstall(), "");
  // The missing file counts as one failed action in the summary.
  EXPECT_EQ(Shown(), Join(Join(Header(), {"'nowhere.txt' not found."}), Summary(1)));
  EXPECT_TRUE(fs::is_directory(Target + "/after"));
}

TEST_F(InstallRun, AFailureInsideAMandatoryGroupFailsTheGroup) {
  // ABA fails, so ABB is skipped and the group reports its own failure. AC sits outside the
  // mandatory group and still runs.
  Read("[A]@P@Outer\n[AB]@M@Core files\n[ABA]C@P@missing@1@nowhere.txt@@\n[ABB]D@P@skipped@0@@skipped\n"
       "[AC]D@P@sibling@0@@sibling\n");
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(Shown(), Join(Join(Header(), {"'nowhere.txt' not found.", "Core files could not be installed."}), Summary(1)))
      << "one action failed; the group's failure is that action's";
  EXPECT_FALSE(fs::exists(Target + "/skipped")) << "the group's later children are not installed";
  EXPECT_TRUE(fs::is_directory(Target + "/sibling"));
}

TEST_F(InstallRun, FailedPackagesAreSummarisedInOrder) {
  Read("[A]@P@G\n[AA]D@P@d@0@@d\n");
  AddFailingPackage(*Root, "B", "Second update");
  AddFailingPackage(*Root, "C", "Third update");
  EXPECT_EQ(RunInstall(), "");
  // The two failed packages count as failed actions and again as unapplied upgrades, listed in the
  // order they were added.
  std::vector<std::string> summary = {"",
                                      "Installation complete, but 2 actions failed; see the messages above.",
                                      "",
                                      "2 source code upgrades were not applied successfully,",
                                      "probably because the original files have been modified.",
                                      "The following packages were not successfully applied:",
                                      " - Second update",
                                      " - Third update",
                                      "",
                                      "Please review the log to determine the exact cause of the failure."};
  EXPECT_EQ(Shown(), Join(Join(Header(), summary), Closing()));
}

TEST_F(InstallRun, ACriticalErrorLeavesNeitherFileList) {
  // A plain file where a directory must go makes directory creation fail critically.
  WriteFile(Tmp / "target/blocker", "a file where a directory must go");
  Read("[A]@P@G\n[AA]D@P@first@0@@first\n[AB]D@P@blocked@0@@blocker/sub\n[AC]D@P@never@0@@never\n");
  std::string dir = Target + "/blocker/sub/";
  // The returned text is the abort line, then CR LF, then the error. No summary, file list or log
  // is written, and [AC] never runs.
  EXPECT_EQ(RunInstall(), "Installation aborted.\r\ncould not create directory " + dir);
  EXPECT_EQ(Shown(), Join(Header(), {"could not create directory " + dir, "! Installation aborted due to this error."}));
  EXPECT_FALSE(fs::exists(Target + "/FileList.txt"));
  EXPECT_FALSE(fs::exists(Target + "/qxinst.log"));
  EXPECT_FALSE(fs::exists(Target + "/never"));
  EXPECT_EQ(testutil::ReadFile(Target + "/blocker"), "a file where a directory must go");
}

TEST_F(InstallRun, AFileListThatCannotBeWrittenIsLoggedNotPassedOff) {
  Read("[A]@P@G\n[AA]O@P@desktop@0@@\n");
  fs::remove_all(Target);  // nowhere to write FileList.txt or the log
  EXPECT_EQ(RunInstall(), "");
  auto shown = Shown();
  ASSERT_GE(shown.size(), 4u);
  // Index 3 is the first line after the three-line header.
  EXPECT_EQ(shown[3].rfind("Could not write " + Target + "/FileList.txt: ", 0), 0u) << shown[3];
  EXPECT_EQ(shown.back().rfind("Could not save the log to " + Target + "/qxinst.log: ", 0), 0u) << shown.back();
}

TEST_F(InstallRun, ProgressIsSentByCopyActionsOnly) {
  WriteFile(Tmp / "a.txt", "a");
  // [AB] is unselected yet still sends a progress step; the directory and L nodes send none.
  Read("[A]@P@G\n[AA]C@P@copy@1@a.txt@@\n[AB]C@U@off@1@a.txt@x@\n[AC]D@P@dir@0@@d\n[AD]L@P@link@0@x@\n");
  EXPECT_EQ(RunInstall(), "");
  ASSERT_EQ(Collector.Others.size(), 2u) << "one per copy node, selected or not";
  for (const auto& n : Collector.Others) EXPECT_EQ(n.Command, cmProgressStep);
}

TEST_F(InstallRun, ControlCharactersNeverReachTheRecordsRaw) {
  WriteFile(Tmp / "a.txt", "a");
  // Titles with control characters appear in caret form, both in the file list and in the shown
  // log.
  Read("[A]@P@G\n[AA]C@P@Title\x1b[2J\x01x@1@a.txt@@\n[B]@M@Core\x1b]0;x\x07y\n[BA]C@P@missing@1@nowhere.txt@@\n");
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(FileList(), ListFile({"[Cpy Title^[[2J^Ax]", "[Cpy missing]"}));
  EXPECT_EQ(Shown(), Join(Join(Header(), {"'a.txt' copied", "'nowhere.txt' not found.",
                                          "Core^[]0;x^Gy could not be installed."}),
                          Summary(1)));
  // Every byte written to either record must be a newline or at least code 32, so no CR or other
  // control code gets through.
  for (const std::string file : {"/FileList.txt", "/qxinst.log"})
    for (char c : ReadFile(Target + file))
      EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 32) << file << " holds code " << int(c);
}

TEST_F(InstallRun, EachPersonalityNamesTheRecordsAsTheyAreWritten) {
  struct tCase {
    tPersonality personality;
    std::string logName, listName;
  };
  fs::create_directories(Tmp.Path / "c/QX21");
  for (const auto& c : {tCase{psLinux, "qxinst.log", "FileList.txt"}, tCase{psWin32, "QXINST.LOG", "FILELIST.TXT"}}) {
    testutil::tPersonalityScope scope(c.personality, "C=" + (Tmp / "c"));
    // The log is cleared so that each personality's run is checked on its own lines only.
    Collector.Log = tLogLines();
    WriteFile(Tmp / "install.dat", "[A]@P@G\n[AA]O@P@desktop@0@@\n");
    Root = ReadInstallDat("install.dat");
    // Win32 gets the relative name QX21, and its log ends up in Tmp/c/QX21, as checked below.
    Root->SetParamValue(c.personality == psWin32 ? std::string("QX21") : Target);
    EXPECT_EQ(RunInstall(), "");
    auto shown = Shown();
    ASSERT_GE(shown.size(), 4u);
    // The second and third lines of the closing name the records as this personality writes them.
    EXPECT_EQ(std::vector<std::string>(shown.end() - 4, shown.end() - 2),
              (std::vector<std::string>{"The content of this log window has been saved to " + c.logName + " in the",
                                        "installation directory; a detailed filelist has been stored in " + c.listName +
                                            "."}))
        << testutil::Name(c.personality);
    EXPECT_EQ(Root->Run.ExitStatus(), 0);
  }
  EXPECT_TRUE(fs::exists(Target + "/qxinst.log"));
  EXPECT_TRUE(fs::exists(Target + "/FileList.txt"));
  EXPECT_TRUE(fs::exists(Tmp.Path / "c/QX21/qxinst.log"));
}
