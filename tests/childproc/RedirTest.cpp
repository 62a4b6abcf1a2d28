/*
 * Checks tRedirExec, which runs a program to its end with standard output and error captured in
 * qxTemp.Out and qxTemp.Err in the current directory, and then hands out their lines on polling.
 * MessageReady fetches a line on one poll and reports it on the next, Message takes it, and
 * Terminated turns true only after a poll finds nothing left. A runner refuses a new Execute until
 * the previous output has been drained, and it removes the files it made when destroyed. Further
 * tests cover exit codes, start errors, argument splitting under the Linux and Win32
 * personalities, the child's environment, and links planted at the capture names.
 */
#include "childproc/Redir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "testutil/TestUtil.h"

namespace {

using testutil::tChangeDir;
using testutil::tPersonalityScope;
using testutil::tTempDir;
using testutil::WriteFile;
namespace fs = std::filesystem;

// A shell script at `path`, ready to run.
std::string Script(const std::string& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

// Prints every argument it gets in brackets, one to a line.
constexpr const char* kPrintArgs = "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n";

// Collects the lines the way the installer does; gives up on a runner that never ends.
std::vector<std::string> Drain(tRedirExec& runner) {
  std::vector<std::string> lines;
  // The poll cap keeps a runner that never terminates from hanging the whole suite.
  for (int polls = 0; !runner.Terminated(); ++polls) {
    if (polls > 100000) {
      ADD_FAILURE() << "the runner never reports Terminated";
      break;
    }
    // The fetch-then-report delay is why the loop keeps polling even when MessageReady is false.
    if (runner.MessageReady()) lines.push_back(runner.Message());
  }
  return lines;
}

std::string Show(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += "\n  [" + l + "]";
  return s;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

TEST(RedirTest, StandardOutputLinesComeFirstThenStandardError) {
  tTempDir tmp;
  tChangeDir cd(tmp.Path);
  std::string prog = Script(tmp / "talk.sh", "echo out1\necho err1 >&2\necho out2\necho out3\nexit 3\n");
  tRedirExec runner;
  int notified = 0;
  runner.OnTerminate = [&](tRedirExec&) { ++notified; };
  runner.OnLineReady = [&](tRedirExec&) { ++notified; };
  runner.OnCharReady = [&](tRedirExec&) { ++notified; };
  ASSERT_TRUE(runner.Execute(prog, ""));
  // Execute returns after the child has ended: the exit code is already known while Terminated
  // stays false until the lines are drained.
  EXPECT_EQ(runner.ReturnCode(), 3);
  EXPECT_FALSE(runner.Terminated());
  // All standard output comes before standard error, whatever order the child wrote in: err1 was
  // written second but arrives last.
  EXPECT_EQ(Drain(runner), (std::vector<std::string>{"out1", "out2", "out3", "err1"}));
  EXPECT_TRUE(runner.Terminated());
  EXPECT_FALSE(runner.MessageReady());
  EXPECT_EQ(runner.Message(), "");
  EXPECT_EQ(notified, 0) << "the event slots are stored, never called";
}

TEST(RedirTest, ALineFetchedByOnePollIsReportedByTheNext) {
  tTempDir tmp;
  tChangeDir cd(tmp.Path);
  std::string prog = Script(tmp / "one.sh", "echo only\n");
  tRedirExec runner;
  ASSERT_TRUE(runner.Execute(prog, ""));
  // Trace: the first poll reads "only", the second reports it, and it stays reported until Message
  // takes it; the poll after that finds nothing and ends the run.
  EXPECT_FALSE(runner.MessageReady()) << "first poll fetches";
  EXPECT_TRUE(runner.MessageReady()) << "second poll reports";
  EXPECT_TRUE(runner.MessageReady()) << "the line waits until taken";
  EXPECT_EQ(runner.Message(), "only");
  EXPECT_FALSE(runner.Terminated());
  EXPECT_FALSE(runner.MessageReady()) << "nothing left: this poll ends the run";
  EXPECT_TRUE(runner.Terminated());
}

TEST(RedirTest, AChildThatWritesNothingEndsAtTheFirstPoll) {
  tTempDir tmp;
  tChangeDir cd(tmp.Path);
  std::string prog = Script(tmp / "quiet.sh", "exit 0\n");
  tRedirExec runner;
  ASSERT_TRUE(runner.Execute(prog, ""));
  EXPECT_EQ(runner.ReturnCode(), 0);
  EXPECT_FALSE(runner.Terminated());
  // With both capture files empty, the first poll already ends the run.
  EXPECT_FALSE(runner.MessageReady());
  EXPECT_TRUE(runner.Terminated());
  EXPECT_EQ(runner.Message(), "");
}

TEST(RedirTest, LinesAreDeliveredWithoutLineEndsAndLongOnesInPieces) {
  const std::string a255(255, 'a'), b255(255, 'b');
  struct tCase {
    const char* Name;
    std::string Output;
    std::vector<std::string> Lines;
  } cases[] = {
      {"plain", "one\ntwo\n", {"one", "two"}},
      {"last line without end", "one\ntwo", {"one", "two"}},
      {"CR LF ends", "one\r\ntwo\r\n", {"one", "two"}},
      {"empty lines kept", "\n\nx\n", {"", "", "x"}},
      {"bar empties the line", "a|b\nafter\n|\n", {"", "after", ""}},
      {"exactly 255", a255 + "\n", {a255}},
      {"256 gives a second line", a255 + "z\n", {a255, "z"}},
      {"600 gives three lines", a255 + b255 + std::string(90, 'c') + "\r\n",
       {a255, b255, std::string(90, 'c')}},
      {"long line with a bar is one empty line", std::string(300, 'x') + "|\nnext\n", {"", "next"}},
      {"long line then short", a255 + b255 + "\nshort\n", {a255, b255, "short"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    tTempDir tmp;
    tChangeDir cd(tmp.Path);
    WriteFile(tmp / "data.txt", c.Output);
    std::string prog = Script(tmp / "cat.sh", "cat \"$1\"\n");
    tRedirExec runner;
    ASSERT_TRUE(runner.Execute(prog, "data.txt"));
    std::vector<std::string> got = Drain(runner);
    EXPECT_EQ(got, c.Lines) << "got:" << Show(got);
  }
}

TEST(RedirTest, ReturnCodeIsTheChildsExitCode) {
  struct tCase {
    const char* Body;
    int Code;
  } cases[] = {
      {"exit 0\n", 0},
      {"exit 7\n", 7},
      {"exit 255\n", 255},
      {"kill -TERM $$\n", 128 + 15},  // a signal death counts as the shells count it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Body);
    tTempDir tmp;
    tChangeDir cd(tmp.Path);
    tRedirExec runner;
    ASSERT_TRUE(runner.Execute(Script(tmp / "rc.sh", c.Body), ""));
    EXPECT_EQ(runner.ReturnCode(), c.Code);
  }
}

TEST(RedirTest, AProgramThatCannotStartReportsTheSystemError) {
  struct tCase {
    const char* Name;
    const char* File;     // what to put at the program path; null: nothing
    mode_t Mode;
    bool Dir;
    int Error;
  } cases[] = {
      {"missing", nullptr, 0, false, ENOENT},
      {"not executable", "#!/bin/sh\necho hi\n", 0644, false, EACCES},
      {"a directory", nullptr, 0, true, EACCES},
      {"interpreter missing", "#!/nonexistent/shell\necho hi\n", 0755, false, ENOENT},
      {"not a program", "just words\n", 0755, false, ENOEXEC},
  };
  // When a start fails, Execute returns false, ReturnCode holds the errno value, and the runner
  // counts as terminated with no lines.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    tTempDir tmp;
    tChangeDir cd(tmp.Path);
    std::string prog = tmp / "prog";
    if (c.File) {
      WriteFile(prog, c.File);
      ::chmod(prog.c_str(), c.Mode);
    }
    if (c.Dir) fs::create_directory(prog);
    {
      tRedirExec runner;
      EXPECT_FALSE(runner.Execute(prog, "arg"));
      EXPECT_EQ(runner.ReturnCode(), c.Error) << "not the start error: " << runner.ReturnCode();
      EXPECT_TRUE(runner.Terminated());
      EXPECT_FALSE(runner.MessageReady());
      EXPECT_EQ(runner.Message(), "");

      // Still idle, so the same runner can run something else.
      ASSERT_TRUE(runner.Execute(Script(tmp / "ok.sh", "echo fine\n"), ""));
      EXPECT_EQ(Drain(runner), std::vector<std::string>{"fine"});
    }
    // A failed start leaves no capture files behind, and neither does the later run once the
    // runner is destroyed.
    EXPECT_FALSE(Exists(tmp / "qxTemp.Out"));
    EXPECT_FALSE(Exists(tmp / "qxTemp.Err"));
  }
}

TEST(RedirTest, CaptureFilesLiveInTheCurrentDirectoryUntilDestruction) {
  tTempDir tmp;
  tChangeDir cd(tmp.Path);
  std::string prog = Script(tmp / "talk.sh", "echo out\necho err >&2\n");
  {
    tRedirExec runner;
    EXPECT_FALSE(Exists(tmp / "qxTemp.Out"));
    ASSERT_TRUE(runner.Execute(prog, ""));
    // The captured content is complete as soon as Execute returns.
    EXPECT_EQ(testutil::ReadFile(tmp / "qxTemp.Out"), "out\n");
    EXPECT_EQ(testutil::ReadFile(tmp / "qxTemp.Err"), "err\n");
    Drain(runner);
    EXPECT_TRUE(Exists(tmp / "qxTemp.Out")) << "drained files stay until destruction";
  }
  EXPECT_FALSE(Exists(tmp / "qxTemp.Out"));
  EXPECT_FALSE(Exists(tmp / "qxTemp.Err"));

  // Destruction in another directory still removes the files where they were made.
  tTempDir elsewhere;
  {
    tRedirExec runner;
    ASSERT_TRUE(runner.Execute(prog, ""));
    // Changing directory after the run doesn't move where the destructor looks: it removes the
    // files where they were made.
    tChangeDir away(elsewhere.Path);
  }
  EXPECT_FALSE(Exists(tmp / "qxTemp.Out"));
  EXPECT_FALSE(Exists(tmp / "qxTemp.Err"));

  // Output not drained at destruction is simply dropped with the files.
  {
    tRedirExec runner;
    ASSERT_TRUE(runner.Execute(prog, ""));
  }
  EXPECT_FALSE(Exists(tmp / "qxTemp.Out"));
}

TEST(RedirTest, ARunnerThatNeverRanLeavesExistingFilesAlone) {
  tTempDir tmp;
  tChangeDir cd(tmp.Path);
  WriteFile(tmp / "qxTemp.Out", "someone else's\n");
  { tRedirExec runner; }
  EXPECT_EQ(testutil::ReadFile(tmp / "qxTemp.Out"), "someone else's\n");
}

TEST(RedirTest, ASecondRunWaitsUntilTheFirstIsDrained) {
  tTempDir tmp;
  tChangeDir cd(tmp.Path);
  std::string first = Script(tmp / "first.sh", "echo first1\necho first2\nexit 4\n");
  std::string second = Script(tmp / "second.sh", "touch ran\necho second\n");
  tRedirExec runner;
  ASSERT_TRUE(runner.Execute(first, ""));
  EXPECT_FALSE(runner.MessageReady());
  // A second run refused while the first run's lines remain does not start its program, and
  // ReturnCode keeps the first run's 4.
  EXPECT_FALSE(runner.Execute(second, ""));
  EXPECT_FALSE(Exists(tmp / "ran")) << "the refused run must not start the program";
  EXPECT_EQ(runner.ReturnCode(), 4);
  EXPECT_EQ(Drain(runner), (std::vector<std::string>{"first1", "first2"}));

  ASSERT_TRUE(runner.Execute(second, ""));
  EXPECT_TRUE(Exists(tmp / "ran"));
  EXPECT_EQ(runner.ReturnCode(), 0);
  // Each run starts its capture files empty, so no first-run lines reappear.
  EXPECT_EQ(Drain(runner), std::vector<std::string>{"second"}) << "the files start empty each run";
}

TEST(RedirTest, LinuxSplitsParamsAtBlanksKeepingQuotedTextTogether) {
  struct tCase {
    const char* Params;
    std::vector<std::string> Args;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"one", {"one"}},
      {"  one   two\tthree  ", {"one", "two", "three"}},
      {"\"two words\" next", {"two words", "next"}},
      {"'two words' next", {"two words", "next"}},
      {"pre\"fix  mid\"post", {"prefix  midpost"}},
      {"\"\" ''", {"", ""}},
      {"\"it's\" 'say \"hi\"'", {"it's", "say \"hi\""}},
      // A quote without a partner is an ordinary character.
      {"don't stop", {"don't", "stop"}},
      {"a \"b c", {"a", "\"b", "c"}},
      {"'a' b'", {"a", "b'"}},
      // Backslashes are plain, so Windows-style names survive.
      {"C:\\dir\\f.upd \\\"x", {"C:\\dir\\f.upd", "\\\"x"}},
  };
  tTempDir tmp;
  tChangeDir cd(tmp.Path);
  std::string prog = Script(tmp / "args.sh", kPrintArgs);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("params: <") + c.Params + ">");
    std::vector<std::string> want;
    for (const auto& a : c.Args) want.push_back("[" + a + "]");
    tRedirExec runner;
    ASSERT_TRUE(runner.Execute(prog, c.Params));
    std::vector<std::string> got = Drain(runner);
    EXPECT_EQ(got, want) << "got:" << Show(got);
  }
}

TEST(RedirTest, LinuxTakesTheProgramPathAsGiven) {
  tTempDir tmp;
  tChangeDir cd(tmp.Path);
  Script(tmp / "here.sh", "echo here\n");
  tRedirExec runner;
  // The program path is used as given; a bare name is looked up only in the current directory.
  ASSERT_TRUE(runner.Execute("./here.sh", ""));
  EXPECT_EQ(Drain(runner), std::vector<std::string>{"here"});
  // A bare name is a file in the current directory, not a search along PATH.
  ASSERT_TRUE(runner.Execute("here.sh", ""));
  EXPECT_EQ(Drain(runner), std::vector<std::string>{"here"});
  EXPECT_FALSE(runner.Execute("sh", "-c true"));
  // Failing to find "sh" gives ENOENT, because no search along PATH takes place.
  EXPECT_EQ(runner.ReturnCode(), ENOENT);
}

TEST(RedirTest, Win32BuildsAQuotedCommandLineAndSplitsItByWindowsRules) {
  struct tCase {
    const char* Params;
    std::vector<std::string> Args;
  } cases[] = {
      {"", {}},
      {"update.upd", {"update.upd"}},
      {"a \"b c\" d", {"a", "b c", "d"}},
      {"'single quotes' split", {"'single", "quotes'", "split"}},
      {"C:\\dir\\file.upd", {"C:\\dir\\file.upd"}},
      {"\"a\\\"b\"", {"a\"b"}},              // \" inside quotes is a quote
      {"a\\\\\"b c\"", {"a\\b c"}},          // \\" is one backslash, then quoting
      {"\"dir\\\\\"", {"dir\\"}},            // a trailing backslash before the closing quote
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},  // "" inside quotes is a literal quote
      {"\"\"", {""}},
      {"a\\b\\ c", {"a\\b\\", "c"}},
  };
  tTempDir tmp;
  tChangeDir cd(tmp.Path);
  fs::create_directories(tmp.Path / "My Tools");
  Script(tmp / "My Tools/args.sh", kPrintArgs);
  // "C=dir" maps drive C to the scratch directory for the scope's lifetime.
  tPersonalityScope win(psWin32, "C=" + tmp.Path.string());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("params: <") + c.Params + ">");
    std::vector<std::string> want;
    for (const auto& a : c.Args) want.push_back("[" + a + "]");
    tRedirExec runner;
    // Drive letter and case are mapped as a Windows file system would.
    ASSERT_TRUE(runner.Execute("C:\\MY TOOLS\\ARGS.SH", c.Params)) << "error " << runner.ReturnCode();
    std::vector<std::string> got = Drain(runner);
    EXPECT_EQ(got, want) << "got:" << Show(got);
    EXPECT_TRUE(Exists(tmp / "qxTemp.Out")) << "capture files go to the current directory";
  }
}

TEST(RedirTest, Win32ReportsAProgramItCannotFind) {
  tTempDir tmp;
  tChangeDir cd(tmp.Path);
  tPersonalityScope win(psWin32, "C=" + tmp.Path.string());
  // A missing file, a drive with no mapping and an empty path all report ENOENT.
  for (const char* path : {"C:\\missing.exe", "Q:\\no\\such\\drive.exe", ""}) {
    SCOPED_TRACE(std::string("path: <") + path + ">");
    tRedirExec runner;
    EXPECT_FALSE(runner.Execute(path, "x"));
    EXPECT_EQ(runner.ReturnCode(), ENOENT);
    EXPECT_TRUE(runner.Terminated());
  }
}

TEST(RedirTest, TheChildGetsTheGivenEnvironmentOrOurs) {
  tTempDir tmp;
  tChangeDir cd(tmp.Path);
  std::string prog = Script(tmp / "env.sh", "echo \"own=${QX_OWN_VAR-unset} given=${QX_GIVEN-unset}\"\n");
  ::setenv("QX_OWN_VAR", "mine", 1);
  struct tCase {
    const char* Name;
    std::optional<tEnvBlock> Env;
    std::string Line;
  } cases[] = {
      {"absent: ours", std::nullopt, "own=mine given=unset"},
      {"given block instead of ours", tEnvBlock{"QX_GIVEN=yes", "PATH=/usr/bin:/bin"}, "own=unset given=yes"},
      {"empty block", tEnvBlock{}, "own=unset given=unset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    tRedirExec runner;
    ASSERT_TRUE(runner.Execute(prog, "", c.Env ? &*c.Env : nullptr));
    EXPECT_EQ(Drain(runner), std::vector<std::string>{c.Line});
  }
  ::unsetenv("QX_OWN_VAR");
}

}  // namespace

TEST(RedirTest, CaptureFilesAreNeverWrittenThroughALink) {
  // Links planted at the capture names: to a file outside, dangling, and (install32) one
  // whose name differs only in case.
  struct tCase {
    const char* What;
    const char* LinkName;
    bool Dangling;
    tPersonality Personality;
  } cases[] = {
      {"link to a file outside", "qxTemp.Out", false, psLinux},
      {"dangling link", "qxTemp.Err", true, psLinux},
      {"case-different link under install32", "QXTEMP.OUT", false, psWin32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    tTempDir tmp;
    fs::create_directories(tmp.Path / "work");
    std::string outside = tmp / "outside.txt";
    if (!c.Dangling) {
      WriteFile(outside, "precious\n");
      ::chmod(outside.c_str(), 0444);
    }
    fs::create_symlink(outside, tmp.Path / "work" / c.LinkName);
    // Drive Z maps to the scratch root, so under Win32 "Z:\\talk.sh" reaches the script outside
    // the work directory.
    tPersonalityScope personality(c.Personality, "Z=" + tmp.Path.string());
    tChangeDir cd(tmp.Path / "work");
    std::string prog = Script(tmp / "talk.sh", "echo out\necho err >&2\n");
    {
      tRedirExec runner;
      // Under Win32 the link named QXTEMP.OUT is taken as qxTemp.Out, as a Windows file system
      // would match names regardless of case.
      ASSERT_TRUE(runner.Execute(c.Personality == psWin32 ? "Z:\\talk.sh" : prog, ""));
      EXPECT_EQ(Drain(runner), (std::vector<std::string>{"out", "err"}));
    }
    // A dangling link must not bring its target into being, and a live one must leave its target's
    // content as it was.
    if (c.Dangling)
      EXPECT_FALSE(Exists(outside)) << "nothing is created through a dangling link";
    else
      EXPECT_EQ(testutil::ReadFile(outside), "precious\n");
    // The runner removed the link and then, at destruction, its own capture file, so nothing is
    // left at that name.
    EXPECT_FALSE(Exists((tmp.Path / "work" / c.LinkName).string())) << "the link was replaced by the runner's own file";
  }
}
