/*
 * Tests the unpack action of the install tree from start to finish. Each test writes RAR archives
 * into the fixture's temporary directory, reads an install description, runs the install, and then
 * checks the target tree, FileList.txt, the shown log and the notices the collector received. The
 * two helpers only assemble an archive layout and write it to disk. The cases cover name-case
 * conversion, archives that are missing or are not archives, entry names that climb out of the
 * destination, symbolic links planted under the target, control characters in entry names, and a
 * run killed partway through an archive.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <map>

#include "RarWriter.h"
#include "installtree/RunTestSupport.h"
#include "unrar/ExtractTestSupport.h"

using testutil::ReadFile;
using testutil::WriteFile;
namespace fs = testutil::fs;

namespace {

// Builds one archive entry. Tests pass names with backslash separators, and the extractor turns
// them into path levels, so Lib\\Core.a lands in Lib/Core.a. A directory entry carries no data.
tRarEntryLayout Entry(const std::string& name, const std::string& data, bool directory = false) {
  tRarEntryLayout e;
  e.Name = name;
  e.Data = data;
  e.Directory = directory;
  return e;
}

// ASSERT_TRUE inside a void helper returns only from this helper. If the write fails, the calling
// test keeps running, and its later checks then fail on the archive that was never written.
void MakeArchive(const std::string& path, std::vector<tRarEntryLayout> entries) {
  tRarArchiveLayout layout;
  layout.Entries = std::move(entries);
  std::string error;
  ASSERT_TRUE(WriteRarArchive(path, layout, &error)) << error;
}

}  // namespace

using ArchiveActions = tRunFixture;

TEST_F(ArchiveActions, UnpackExtractsIntoItsDirectoryInTheNameCase) {
  // The file on disk is rtl.rar but the description names RTL.RAR. The run still succeeds, so the
  // archive lookup matched the name without regard to case.
  MakeArchive(Tmp / "rtl.rar", {Entry("Lib", "", true), Entry("Lib\\Core.a", "core"), Entry("README", "r")});
  Read("[A]@P@G\n[AA]U@P@Runtime@10@RTL.RAR@DEV\\Lib\n");
  // NameCase 2 gives mixed case: DEV becomes Dev and README becomes Readme, while Lib and Core.a,
  // already mixed, stay as they are.
  Root->NameCase = 2;
  EXPECT_EQ(RunInstall(), "");
  std::string d = Target + "/Dev/Lib/";
  EXPECT_EQ(ReadFile(d + "Lib/Core.a"), "core");
  EXPECT_EQ(ReadFile(d + "Readme"), "r");
  // A directory entry reports itself only, not the parents made on the way.
  EXPECT_EQ(FileList(),
            ListFile({"[RAR rtl.rar]", " Dir " + d + "Lib/", " Unp " + d + "Lib/Core.a", " Unp " + d + "Readme"}));
  // A successful archive adds a single line with OK on it, placed between the standard header and
  // the summary.
  EXPECT_EQ(Shown(), Join(Join(Header(), {"UnRARing 'rtl.rar'... OK"}), Summary()));
  std::vector<std::string> names;
  // Directory entries raise no cmFileName notice. Only the two files are named, in archive order.
  for (const auto& n : Collector.Others)
    if (n.Command == cmFileName) names.push_back(n.Text);
  EXPECT_EQ(names, (std::vector<std::string>{d + "Lib/Core.a", d + "Readme"}));
}

TEST_F(ArchiveActions, UnpackFailures) {
  MakeArchive(Tmp / "good.rar", {Entry("a.txt", "a")});
  // This name has two parent steps, so extracting it under destination e would climb above the
  // target.
  tRarEntryLayout evil = Entry("..\\..\\evil.txt", "x");
  MakeArchive(Tmp / "evil.rar", {Entry("ok.txt", "ok"), evil});
  WriteFile(Tmp / "text.rar", "not an archive");
  // There are four unpack actions: an archive deleted before the run, one with an escaping entry,
  // a text file, and a fourth whose second field differs. The fourth is never carried out, since
  // its directory off is never made.
  Read("[A]@P@G\n[AA]U@P@a@1@good.rar@\n[AB]U@P@b@1@evil.rar@e\n[AC]U@P@c@1@text.rar@t\n[AD]U@U@off@1@good.rar@off\n");
  fs::remove(Tmp / "good.rar");  // gone after install.dat was read
  EXPECT_EQ(RunInstall(), "");
  // Each failing archive prints its start line, an error line and a reason. Summary is built with
  // 3, matching the three archives that failed.
  EXPECT_EQ(Shown(), Join(Join(Header(), {"UnRARing 'good.rar'...", "'good.rar' not found.", "UnRARing 'evil.rar'...",
                                          "Error unRARing 'evil.rar'.", "'" + Target + "/e/../../evil.txt': name leaves the destination",
                                          "UnRARing 'text.rar'...", "Error unRARing 'text.rar'.",
                                          "'text.rar': not a RAR archive"}),
                          Summary(3)));
  // ok.txt comes before the escaping entry and stays extracted, so refusing an entry does not undo
  // the entries already written.
  EXPECT_EQ(ReadFile(Target + "/e/ok.txt"), "ok");
  // Neither the temporary directory nor its parent, the places the two parent steps could reach,
  // receives evil.txt.
  EXPECT_FALSE(fs::exists(Tmp.Path / "evil.txt"));
  EXPECT_FALSE(fs::exists(Tmp.Path.parent_path() / "evil.txt"));
  EXPECT_FALSE(fs::exists(Target + "/off"));
}

TEST_F(ArchiveActions, LinuxKeepsTheTypedInstallationDirectory) {
  MakeArchive(Tmp / "a.rar", {Entry("Bin\\Tool", "t")});
  // The target name has a space and capitals. NameCase 1 upper-cases the archive's names
  // (Bin\\Tool becomes BIN/TOOL), but the typed target directory keeps its spelling.
  Target = Tmp / "My Target";
  fs::create_directories(Target);
  Read("[A]@P@G\n[AA]U@P@a@1@a.rar@\n");
  Root->NameCase = 1;
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(ReadFile(Target + "/BIN/TOOL"), "t");
}

TEST_F(ArchiveActions, APlantedLinkFailsTheArchiveAndNothingOutsideChanges) {
  MakeArchive(Tmp / "rtl.rar", {Entry("Lib\\Core.a", "core"), Entry("README", "r")});
  WriteFile(Tmp / "outside/keep.txt", "keep");
  // Target/lib is a link to a directory outside the target. Under this fixture's name case,
  // Lib\\Core.a maps to lib/core.a, so writing it would go through the link.
  fs::create_symlink(Tmp.Path / "outside", Target + "/lib");
  Read("[A]@P@G\n[AA]U@P@Runtime@10@rtl.rar@\n");
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(extracttest::Tree(Tmp.Path / "outside"), (std::map<std::string, std::string>{{"keep.txt", "keep"}}));
  EXPECT_EQ(Shown(), Join(Join(Header(), {"UnRARing 'rtl.rar'...", "Error unRARing 'rtl.rar'.",
                                          "'" + Target + "/lib/core.a': a symbolic link stands in the path"}),
                          Summary(1)));
  // The refused entry does not stop later ones: README comes after it and is still unpacked and
  // listed, while core.a is neither written nor listed.
  EXPECT_EQ(FileList(), ListFile({"[RAR rtl.rar]", " Unp " + Target + "/readme"})) << "only what was installed";

  // A destination directory that leads out through a link is refused before any entry.
  Read("[A]@P@G\n[AA]U@P@Runtime@10@rtl.rar@lib\n");
  // The same archive runs again, now with lib itself as the destination. The link is detected on
  // the destination path, so no entry is tried.
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(extracttest::Tree(Tmp.Path / "outside"), (std::map<std::string, std::string>{{"keep.txt", "keep"}}));
  EXPECT_NE(std::find(Shown().begin(), Shown().end(),
                      "Path '" + Target + "/lib/' leads out of the installation directory through a symbolic link."),
            Shown().end());
}

TEST_F(ArchiveActions, ControlCharactersInNamesNeverReachTheListOrTheLog) {
  // The second name embeds an escape sequence, a CR, an LF and text shaped like a list line.
  // Written raw, it would forge an extra Unp line in FileList.txt.
  MakeArchive(Tmp / "x.rar", {Entry("ok.txt", "ok"), Entry("bad\x1b[2J\r\n Unp /etc/passwd", "x")});
  Read("[A]@P@G\n[AA]U@P@X@1@x.rar@\n");
  EXPECT_EQ(RunInstall(), "");
  auto raw = [](const std::string& line) {
    // Any byte below 0x20 counts as raw. The unsigned cast keeps bytes at or above 0x80 from going
    // negative and being wrongly flagged.
    return std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  };
  for (const auto& line : FileList()) EXPECT_FALSE(raw(line)) << line;
  for (const auto& line : Shown()) EXPECT_FALSE(raw(line)) << line;
  // Control bytes are shown as caret pairs (ESC as ^[, CR as ^M, LF as ^J), and the rest of the
  // name is lower-cased by the name case in force.
  EXPECT_NE(std::find(Shown().begin(), Shown().end(),
                      "'" + Target + "/bad^[[2j^M^J unp /etc/passwd': control character in the name"),
            Shown().end());
}

TEST_F(ArchiveActions, AReinstallKilledMidArchiveLeavesEachFileOldOrNew) {
  MakeArchive(Tmp / "rtl.rar", {Entry("a.txt", "new a"), Entry("b.txt", "new b"), Entry("c.txt", "new c")});
  Read("[A]@P@G\n[AA]U@P@Runtime@10@rtl.rar@\n");
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(Target + "/" + name, std::string("old ") + name);
  // Killed as the second file starts.
  class tKiller : public tNotify {
   public:
    void Notify(const tNotice& n) override {
      // The second cmFileName notice comes as b.txt begins. SIGKILL cannot be caught, so no
      // cleanup of the install runs.
      if (n.Command == cmFileName && ++Files == 2) ::raise(SIGKILL);
    }
    int Files = 0;
  };
  // The install runs in a child process, so the kill ends only the child. InChild returns either
  // the lambda's string or a description of how the child ended.
  std::string ended = extracttest::InChild([&] {
    tKiller killer;
    SetNotify(&killer);
    RunInstall();
    return std::string("not killed");
  });
  EXPECT_EQ(ended, "[killed by signal 9]");
  EXPECT_EQ(ReadFile(Target + "/a.txt"), "new a");
  // b.txt had been started yet keeps its old content, so an entry only replaces the existing file
  // once it is complete.
  EXPECT_EQ(ReadFile(Target + "/b.txt"), "old b.txt");
  EXPECT_EQ(ReadFile(Target + "/c.txt"), "old c.txt");

  // A second, uninterrupted run completes. The tree check then shows only the three files and the
  // two record files, with no leftover partial file.
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(extracttest::Tree(Target), (std::map<std::string, std::string>{
                                           {"a.txt", "new a"},
                                           {"b.txt", "new b"},
                                           {"c.txt", "new c"},
                                           {"FileList.txt", ReadFile(Target + "/FileList.txt")},
                                           {"qxinst.log", ReadFile(Target + "/qxinst.log")}}))
      << "the partial file of the killed run is gone";
}
