/*
 * Runs the headless_run driver in a child process and sends it SIGINT, SIGTERM or SIGHUP, either
 * while a run is paused partway or before any run starts, then checks the exit status, the file
 * list, the files on disk and the saved log. tHeadlessRun spawns the driver with its standard
 * output on a pipe, NextLine reads the driver's progress markers, and Wait reaps the child; the
 * destructor kills a child that was never reaped. The fixture writes an install.dat with a
 * directory action on each side of four list copies, and each list copies one file into its target
 * and one into sub.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <set>

#include "installtree/RunTestSupport.h"

using testutil::ReadFile;
using testutil::WriteFile;
namespace fs = testutil::fs;

extern char** environ;

namespace {

const std::string kDriver = INSTALLER_BINARY_DIR "/tests/headless_run";

// The headless installation in a process of its own, its standard output on a pipe.
class tHeadlessRun {
 public:
  explicit tHeadlessRun(const std::vector<std::string>& args) {
    int fds[2];
    // If the pipe cannot be made, Pid and Out both stay -1, and the tests' assert on Pid stops
    // them.
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end, and the child's copy of the read
    // end is closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> all = {kDriver};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings held in all, which must stay alive until posix_spawn returns.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&Pid, kDriver.c_str(), &actions, nullptr, argv.data(), environ) != 0) Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The parent's write end was closed just above, so read sees end-of-file once the child exits.
    Out = fds[0];
  }
  ~tHeadlessRun() {
    // A child still running when the object is destroyed is killed and reaped, so no process
    // outlives the test.
    if (Pid > 0 && !Reaped) {
      ::kill(Pid, SIGKILL);
      ::waitpid(Pid, nullptr, 0);
    }
    if (Out >= 0) ::close(Out);
  }
  // The next line the program prints; empty when none comes within ten seconds.
  std::string NextLine() {
    std::string line;
    char c;
    // Each byte is read after a wait of up to 10 seconds; a timeout, end-of-file or read error
    // ends the loop and discards any partial line.
    while (::poll(std::vector<pollfd>{{Out, POLLIN, 0}}.data(), 1, 10000) > 0 && ::read(Out, &c, 1) == 1) {
      if (c == '\n') return line;
      line += c;
    }
    return std::string();
  }
  // The exit status, or -1 when the program did not exit normally.
  int Wait() {
    int status = 0;
    // A second Wait fails here and returns -1, because the child has already been reaped.
    if (::waitpid(Pid, &status, 0) != Pid) return -1;
    Reaped = true;
    // A child ended by a signal gives -1, so the tests' expected 128 + signal means the driver
    // itself exits normally with that code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  pid_t Pid = -1;
  int Out = -1;
  bool Reaped = false;
};

class StopSignals : public tRunFixture {
 protected:
  void SetUp() override {
    tRunFixture::SetUp();
    if (!fs::exists(kDriver)) GTEST_SKIP() << "headless_run has not been built";
    // The four lists l1 to l4 each copy a<i>.txt into the list's directory and b<i>.txt into its
    // sub folder.
    for (int i = 1; i <= 4; ++i) {
      WriteFile(Tmp / ("src/a" + std::to_string(i) + ".txt"), "a");
      WriteFile(Tmp / ("src/b" + std::to_string(i) + ".txt"), "b");
      WriteFile(Tmp / ("l" + std::to_string(i) + ".lst"),
                ".@a" + std::to_string(i) + ".txt\nsub@b" + std::to_string(i) + ".txt\n");
    }
    WriteFile(Tmp / "install.dat",
              "[A]@P@G\n[AA]D@P@first@0@@first\n[AB]C@P@c1@1@|l1.lst@d1@S\n[AC]C@P@c2@1@|l2.lst@d2@S\n"
              "[AD]C@P@c3@1@|l3.lst@d3@S\n[AE]C@P@c4@1@|l4.lst@d4@S\n[AF]D@P@last@0@@last\n");
  }
};

const std::vector<std::pair<int, const char*>> kSignals = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

}  // namespace

TEST_F(StopSignals, DuringARunTheyCancelItAndTheRecordIsTrue) {
  for (auto [signal, name] : kSignals) {
    SCOPED_TRACE(name);
    // Each signal gets an emptied target, so files from the previous iteration do not count.
    fs::remove_all(Target);
    fs::create_directories(Target);
    tHeadlessRun run({Tmp.Path.string(), Target, "--pause-at", "3"});
    ASSERT_GT(run.Pid, 0);
    ASSERT_EQ(run.NextLine(), "paused");
    ASSERT_EQ(::kill(run.Pid, signal), 0);
    EXPECT_EQ(run.Wait(), 128 + signal);
    // The record ends at [Cpy c3]: the signal arrives while the third copy is paused, so only the
    // first directory, c1 and c2 are listed, and the last directory is never made.
    EXPECT_EQ(FileList(), ListFile({" Dir " + Target + "/first/", "[Cpy c1]", " Cpy " + Target + "/d1/a1.txt",
                                    " Cpy " + Target + "/d1/sub/b1.txt", "[Cpy c2]", " Cpy " + Target + "/d2/a2.txt",
                                    " Cpy " + Target + "/d2/sub/b2.txt", "[Cpy c3]"}));
    std::set<std::string> present;
    for (const auto& e : fs::recursive_directory_iterator(Target))
      if (e.is_regular_file()) present.insert(e.path().lexically_relative(Target).string());
    // Only completely copied files and the two logs remain; nothing of c3 reaches the disk.
    EXPECT_EQ(present, (std::set<std::string>{"FileList.txt", "qxinst.log", "d1/a1.txt", "d1/sub/b1.txt", "d2/a2.txt",
                                              "d2/sub/b2.txt"}));
    std::vector<std::string> log = SavedLog();
    std::vector<std::string> ending = Join({"", "Installation cancelled."}, Closing());
    ASSERT_GE(log.size(), ending.size());
    // The log must end with a blank line, the cancel notice and the usual closing lines.
    EXPECT_EQ(std::vector<std::string>(log.end() - ending.size(), log.end()), ending);
  }
}

TEST_F(StopSignals, OutsideARunTheyEndTheProgram) {
  for (auto [signal, name] : kSignals) {
    SCOPED_TRACE(name);
    tHeadlessRun run({Tmp.Path.string(), Target, "--wait-before-run"});
    ASSERT_GT(run.Pid, 0);
    ASSERT_EQ(run.NextLine(), "waiting");
    ASSERT_EQ(::kill(run.Pid, signal), 0);
    EXPECT_EQ(run.Wait(), 128 + signal);
    // A signal before the run leaves the target untouched, without even the logs.
    EXPECT_TRUE(fs::is_empty(Target));
  }
}

TEST_F(StopSignals, ARunThatIsNotStoppedEndsWithItsOutcome) {
  tHeadlessRun run({Tmp.Path.string(), Target});
  ASSERT_GT(run.Pid, 0);
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_EQ(SavedLog().back(), "Thank you for using Orvane!");
  // Without l4.lst the fourth copy has no list to read, so the second run fails.
  fs::remove(Tmp / "l4.lst");
  tHeadlessRun failing({Tmp.Path.string(), Target});
  EXPECT_EQ(failing.Wait(), 3) << "an action failed";
}
