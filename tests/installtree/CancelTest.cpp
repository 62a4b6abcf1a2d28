/*
 * Tests cancelling an install: the cancel flag itself, and runs stopped partway through a copy
 * action, an unpack action or an open question. Cancels are injected either by a platform whose
 * CopyFile requests one at its Nth copy, or by a notice hook that requests one at the Nth
 * cmFileName notice and forwards every notice to the collector. Each stopped run must finish the
 * file in hand and skip later actions. It must also end the log with the cancel lines and leave
 * FileList.txt listing exactly the regular files present under the target.
 */
#include <gtest/gtest.h>

#include <set>

#include "installtree/Cancel.h"
#include "installtree/InstDataLeaf.h"
#include "installtree/RunTestSupport.h"
#include "platform/HostPlatform.h"

using testutil::ReadFile;
using testutil::WriteFile;
namespace fs = testutil::fs;

namespace {

// A run stopped part-way: FileList.txt must list exactly what exists.
class CancelledRun : public tRunFixture {
 protected:
  // Files listed (" Cpy ", " Unp ") and files on the disk, the two records aside.
  void ExpectListMatchesDisk() {
    // Only Cpy and Unp lines are compared with the disk. Dir lines are only checked to exist as
    // directories, because the disk walk collects regular files alone.
    std::set<std::string> listed, present;
    for (const auto& l : FileList()) {
      // substr(5) strips the five-character prefix such as " Cpy ".
      if (l.rfind(" Cpy ", 0) == 0 || l.rfind(" Unp ", 0) == 0) listed.insert(l.substr(5));
      if (l.rfind(" Dir ", 0) == 0) {
        EXPECT_TRUE(fs::is_directory(l.substr(5))) << l;
      }
    }
    for (const auto& e : fs::recursive_directory_iterator(Target)) {
      std::string name = e.path().filename().string();
      // FileList.txt and qxinst.log are the run's own records, so they are left out of the
      // comparison.
      if (e.is_regular_file() && name != "FileList.txt" && name != "qxinst.log") present.insert(e.path().string());
    }
    EXPECT_EQ(listed, present);
  }
  // The log after the last action's lines.
  std::vector<std::string> Ending() const { return Join({"", "Installation cancelled."}, Closing()); }
  std::vector<std::string> Tail(std::size_t n) const {
    auto shown = Shown();
    // std::min keeps a request longer than the log from reaching before its start.
    return std::vector<std::string>(shown.end() - std::min(n, shown.size()), shown.end());
  }
};

// Requests a cancel while the `Nth` file is being copied, as the front end's Cancel or a
// signal would.
class tCancelAtCopy : public tLinuxPlatform {
 public:
  explicit tCancelAtCopy(int nth) : Nth(nth) {}
  bool CopyFile(const std::string& src, const std::string& dst, bool overwrite, bool writable) override {
    // The cancel is requested before the copy, so the Nth file is still copied in full.
    if (++Copies == Nth) RequestCancel();
    return tLinuxPlatform::CopyFile(src, dst, overwrite, writable);
  }
  int Nth, Copies = 0;
};

// Passes notices on to the collector and requests a cancel at the `Nth` file name.
class tCancelAtFile : public tNotify {
 public:
  tCancelAtFile(tNotify& next, int nth) : Next(next), Nth(nth) {}
  void Notify(const tNotice& notice) override {
    // The request comes before forwarding, so the collector still sees the notice of the file that
    // will be finished.
    if (notice.Command == cmFileName && ++Files == Nth) RequestCancel();
    Next.Notify(notice);
  }
  tNotify& Next;
  int Nth, Files = 0;
};

}  // namespace

TEST(CancelFlag, ARequestCountsOnlyDuringARun) {
  // A request made while no run is in progress is dropped.
  RequestCancel();
  EXPECT_FALSE(CancelRequested()) << "no run, nothing to cancel";
  {
    tRunScope run;
    EXPECT_FALSE(CancelRequested());
    RequestCancel();
    EXPECT_TRUE(CancelRequested());
  }
  EXPECT_FALSE(CancelRequested()) << "a later question is not cut short";
  EXPECT_EQ(StopSignal(), 0);
}

TEST_F(CancelledRun, StopsAfterTheFileInHandAndWritesATrueRecord) {
  for (int i = 1; i <= 5; ++i) WriteFile(Tmp / ("src/f" + std::to_string(i) + ".txt"), "file " + std::to_string(i));
  WriteFile(Tmp / "files.lst", ".@f1.txt\n.@f2.txt\nsub@f3.txt\nsub@f4.txt\n.@f5.txt\n");
  Read("[A]@P@G\n[AA]D@P@first@0@@first\n[AB]C@P@Files@5@|files.lst@docs@Where?\n[AC]D@P@after@0@@after\n");
  // The copy action takes its source directory from its parameter value, set here to the sources
  // folder.
  static_cast<tInstDataParam*>(testutil::Node(*Root, "AB"))->Value = Tmp / "src";
  // The third copy, sub/f3.txt, raises the cancel.
  InstallPlatform(std::make_unique<tCancelAtCopy>(3));
  std::string critical = RunInstall();
  SelectPersonality(psLinux);
  EXPECT_EQ(critical, "");
  EXPECT_TRUE(Root->Run.Cancelled);
  // A cancelled run reports exit status 3.
  EXPECT_EQ(Root->Run.ExitStatus(), 3);
  EXPECT_EQ(FileList(), ListFile({" Dir " + Target + "/first/", "[Cpy Files]", " Cpy " + Target + "/docs/f1.txt",
                                  " Cpy " + Target + "/docs/f2.txt", " Cpy " + Target + "/docs/sub/f3.txt"}));
  EXPECT_EQ(ReadFile(Target + "/docs/sub/f3.txt"), "file 3") << "the file in hand is complete";
  EXPECT_FALSE(fs::exists(Target + "/after"));
  ExpectListMatchesDisk();
  EXPECT_EQ(Shown(), Join(Header(), Ending()));
  EXPECT_EQ(SavedLog(), Shown());
}

TEST_F(CancelledRun, StopsBetweenArchiveEntries) {
  const std::string archive = INSTALLER_FIXTURES_DIR "/rar/rar15-dirs-and-files.rar";
  if (!fs::exists(archive)) GTEST_SKIP() << "the shared RAR fixtures are not there";
  fs::copy_file(archive, Tmp.Path / "pkg.rar");
  Read("[A]@P@G\n[AA]U@P@Package@100@pkg.rar@lib\n[AB]D@P@after@0@@after\n");
  // The cancel comes at the second file-name notice; once it completes, no further entry is begun.
  tCancelAtFile cancel(Collector, 2);
  SetNotify(&cancel);
  EXPECT_EQ(RunInstall(), "");
  SetNotify(&Collector);
  std::string lib = Target + "/lib/";
  EXPECT_TRUE(fs::exists(lib + "exe/test.exe"));
  EXPECT_EQ(fs::file_size(lib + "jpg/test.jpg"), 40372u) << "the entry in hand is complete";
  EXPECT_FALSE(fs::exists(lib + "tect.txt")) << "the next entry is not begun";
  EXPECT_FALSE(fs::exists(Target + "/after"));
  ExpectListMatchesDisk();
  EXPECT_EQ(Shown(), Join(Join(Header(), {"UnRARing 'pkg.rar'..."}), Ending()));
}

TEST_F(CancelledRun, AQuestionClosedByTheCancelIsNoAbortByTheUser) {
  WriteFile(Tmp / "f.txt", "new");
  WriteFile(Target + "/f.txt", "old");
  Read("[A]@P@G\n[AA]C@P@File@1@f.txt@@\n[AB]D@P@after@0@@after\n");
  class tCancelWhileAsking : public testutil::tScriptedAsk {
   public:
    tAnswer Ask(const std::string& text, tAskButtons buttons) override {
      // The cancel arrives while the overwrite question is open. The scripted answer is still
      // returned, yet the run counts as cancelled rather than aborted by the user, and the old
      // file stays.
      RequestCancel();
      return tScriptedAsk::Ask(text, buttons);
    }
  } ask;
  EXPECT_EQ(RunInstall(), "") << "not \"Installation aborted by user.\"";
  EXPECT_EQ(ReadFile(Target + "/f.txt"), "old");
  EXPECT_TRUE(Root->Run.Cancelled);
  // The last seven log lines are exactly the cancel ending.
  EXPECT_EQ(Tail(7), Ending());
  EXPECT_EQ(FileList(), ListFile({"[Cpy File]"}));
}
