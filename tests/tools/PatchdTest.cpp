// The update tool as the installer runs it: one update file, verdict lines on standard output.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "testutil/TestUtil.h"

namespace {

using testutil::ReadFile;
using testutil::tTempDir;
using testutil::WriteFile;
namespace fs = std::filesystem;

// The tool runs as a separate process through the shell, from the build tree named by
// INSTALLER_BINARY_DIR, so the tests see its real exit code and output.
const std::string kPatchd = INSTALLER_BINARY_DIR "/tools/patchd/patchd.exe";
// Verdict lines: a run that applies everything prints only kComplete. A refusal prints kUnable
// first, followed by one line per refused file when files are refused.
const std::string kComplete = "Update Complete!";
const std::string kUnable = "Unable to Update the following files:";

// A directory tree: relative path -> content; "<dir>" marks a directory, "-> x" a symbolic link.
using tTree = std::map<std::string, std::string>;

// Builds the tree below root and creates the parents each entry needs. A link target is stored as
// written, so "-> ../outside" is relative to the link's own directory.
void Populate(const fs::path& root, const tTree& tree) {
  fs::create_directories(root);
  for (const auto& [name, content] : tree) {
    fs::path p = root / name;
    if (content == "<dir>") {
      fs::create_directories(p);
    } else if (content.rfind("-> ", 0) == 0) {
      fs::create_directories(p.parent_path());
      fs::create_directory_symlink(content.substr(3), p);
    } else {
      WriteFile(p.string(), content);
    }
  }
}

// The reverse of Populate. The iterator does not descend through directory links, so a link is
// recorded only by its target text and nothing beyond it is read. The outside directory gets a
// snapshot of its own. The work tree includes up.upd, which is why expected trees list it.
tTree Snapshot(const fs::path& root) {
  tTree tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    if (e.is_symlink())
      tree[rel] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_directory())
      tree[rel] = "<dir>";
    else
      tree[rel] = ReadFile(e.path().string());
  }
  return tree;
}

// Single-quotes a string for a POSIX shell. An embedded quote closes the string, adds an escaped
// quote and reopens it, so it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Exit stays -1 when the shell did not end normally. Show gathers everything for failure messages.
struct tRun {
  int Exit = -1;
  std::vector<std::string> Out;
  std::string Err;
  std::string Show() const {
    std::string s = "exit " + std::to_string(Exit) + "\nstdout:";
    for (const auto& l : Out) s += "\n  " + l;
    return s + "\nstderr:\n" + Err;
  }
};

// env is put in front of the tool as shell assignments such as VAR=1, so they reach only that
// process. Input from /dev/null keeps the tool from waiting on standard input. Output goes to
// files in a scratch directory that is removed when capture goes out of scope.
tRun RunPatchd(const fs::path& dir, const std::vector<std::string>& args, const std::string& env = "") {
  tTempDir capture;
  std::string cmd = "cd " + Quote(dir.string()) + " && " + env + " " + Quote(kPatchd);
  for (const auto& a : args) cmd += " " + Quote(a);
  cmd += " >" + Quote(capture / "out") + " 2>" + Quote(capture / "err") + " </dev/null";
  int status = std::system(cmd.c_str());
  tRun run;
  run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::string out = ReadFile(capture / "out");
  // Splits the output on newlines. A final newline adds no empty entry, so two terminated lines
  // give two entries, but an empty line in the middle gives an empty string.
  for (std::size_t start = 0; start < out.size();) {
    std::size_t nl = out.find('\n', start);
    if (nl == std::string::npos) nl = out.size();
    run.Out.push_back(out.substr(start, nl - start));
    start = nl + 1;
  }
  run.Err = ReadFile(capture / "err");
  return run;
}

// A work directory for the tool and, beside it, a file it must never reach.
struct tScene {
  tTempDir Tmp;
  // Tmp is declared first so it exists before Work and Outside are derived from its path. Outside
  // sits beside Work, so "../outside" from the work directory reaches victim.txt.
  fs::path Work = Tmp.Path / "work";
  fs::path Outside = Tmp.Path / "outside";
  tScene(const tTree& work, std::string diff) {
    Populate(Outside, {{"victim.txt", "a\nb\nc\n"}});
    Populate(Work, work);
    // Each @OUT@ in the diff becomes the absolute path of Outside, which is known only once the
    // scratch directory exists.
    for (auto at = diff.find("@OUT@"); at != std::string::npos; at = diff.find("@OUT@"))
      diff.replace(at, 5, Outside.string());
    WriteFile((Work / "up.upd").string(), diff);
  }
};

const std::string kAbc = "a\nb\nc\n";
// The a/ and b/ prefixes are the leading directory the tool strips; the hunk turns the middle line
// b into B.
const std::string kChangeF = "--- a/f.txt\n+++ b/f.txt\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n";
const std::string kChangeG = "--- a/g.txt\n+++ b/g.txt\n@@ -1,3 +1,3 @@\n 0\n-1\n+one\n 2\n";
const std::string kG = "0\n1\n2\n";
// Matches victim.txt line for line, so it would apply if any name ever reached that file.
const std::string kVictimHunk = "@@ -1,3 +1,3 @@\n a\n-b\n+PWNED\n c\n";

TEST(PatchdTest, AppliesEveryChangeOfACleanUpdate) {
  const std::string diff =
      "Only commentary before the first file.\n"
      "diff -Naur a/f.txt b/f.txt\n" +
      kChangeF +
      "Index: g.txt\n" + kChangeG +
      "--- a/gone.txt\n+++ /dev/null\n@@ -1 +0,0 @@\n-x\n"
      "--- /dev/null\n+++ b/sub/dir/added.txt\n@@ -0,0 +1,2 @@\n+new\n+file\n"
      "--- a/h.txt\n+++ b/h.txt\n@@ -1,2 +1,2 @@\n p\n-q\n\\ No newline at end of file\n+Q\n"
      "\\ No newline at end of file\n";
  // g.txt got a line above the changed part since the update was made: an offset, no fuzz.
  tScene s({{"f.txt", kAbc}, {"g.txt", "extra\n" + kG}, {"gone.txt", "x\n"}, {"h.txt", "p\nq"}}, diff);
  // Expects a single verdict line: the commentary, the diff and Index lines, the deletion, the
  // creation in new directories and the no-newline markers are all accepted.
  tRun run = RunPatchd(s.Work, {"up.upd"});
  EXPECT_EQ(run.Out, std::vector<std::string>{kComplete}) << run.Show();
  EXPECT_EQ(run.Exit, 0) << run.Show();
  // Exactly these files: no .orig or .rej left behind.
  EXPECT_EQ(Snapshot(s.Work), (tTree{{"f.txt", "a\nB\nc\n"},
                                     {"g.txt", "extra\n0\none\n2\n"},
                                     {"h.txt", "p\nQ"},
                                     {"sub", "<dir>"},
                                     {"sub/dir", "<dir>"},
                                     {"sub/dir/added.txt", "new\nfile\n"},
                                     {"up.upd", diff}}));
}

// Each case expects kUnable followed by the listed names exactly as shown. The work and outside
// trees must stay as they were, even when another change in the same update would apply.
TEST(PatchdTest, RefusesFilesThatDoNotTakeTheUpdateAndChangesNothing) {
  const std::string createNew = "--- /dev/null\n+++ b/new.txt\n@@ -0,0 +1 @@\n+new\n";
  const std::string removeGone = "--- a/gone.txt\n+++ /dev/null\n@@ -1 +0,0 @@\n-x\n";
  struct tCase {
    const char* Name;
    tTree Work;
    std::string Diff;
    std::vector<std::string> Listed;
  } cases[] = {
      {"original modified", {{"f.txt", "a\nX\nc\n"}}, kChangeF, {"f.txt"}},
      {"context differs", {{"f.txt", "A\nb\nc\n"}}, kChangeF, {"f.txt"}},
      {"file missing", {}, kChangeF, {"f.txt"}},
      {"file to create exists", {{"new.txt", "old\n"}}, createNew, {"new.txt"}},
      {"file to remove differs", {{"gone.txt", "y\n"}}, removeGone, {"gone.txt"}},
      {"second of two fails", {{"f.txt", kAbc}, {"g.txt", "0\n9\n2\n"}}, kChangeF + kChangeG, {"g.txt"}},
      {"first of two fails", {{"f.txt", "a\nX\nc\n"}, {"g.txt", kG}}, kChangeF + kChangeG, {"f.txt"}},
      {"both fail", {{"f.txt", "a\nX\nc\n"}, {"g.txt", "0\n9\n2\n"}}, kChangeF + kChangeG, {"f.txt", "g.txt"}},
      {"same file twice", {{"f.txt", kAbc}}, kChangeF + kChangeF, {"f.txt"}},
      {"hunk cut short",
       {{"f.txt", kAbc}, {"g.txt", kG}},
       kChangeG + "--- a/f.txt\n+++ b/f.txt\n@@ -1,3 +1,3 @@\n a\n-b\n",
       {"f.txt"}},
      {"malformed hunk header", {{"f.txt", kAbc}}, "--- a/f.txt\n+++ b/f.txt\n@@ -x +1 @@\n a\n", {"f.txt"}},
      {"name without a directory to strip",
       {{"f.txt", kAbc}},
       "--- f.txt\n+++ f.txt\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n",
       {"f.txt"}},
      // Names that would reach outside the current directory.
      {"parent directory",
       {{"f.txt", kAbc}},
       kChangeF + "--- a/../outside/victim.txt\n+++ b/../outside/victim.txt\n" + kVictimHunk,
       {"b/../outside/victim.txt"}},
      {"parent directory after a subdirectory",
       {{"f.txt", kAbc}, {"sub", "<dir>"}},
       "--- a/sub/../../outside/victim.txt\n+++ b/sub/../../outside/victim.txt\n" + kVictimHunk + kChangeF,
       {"b/sub/../../outside/victim.txt"}},
      {"parent directory in the old name only",
       {{"f.txt", kAbc}},
       "--- a/../outside/victim.txt\n+++ b/f.txt\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n",
       {"b/f.txt"}},
      {"absolute path",
       {{"f.txt", kAbc}},
       kChangeF + "--- @OUT@/victim.txt\n+++ @OUT@/victim.txt\n" + kVictimHunk,
       {"@OUT@/victim.txt"}},
      {"absolute file to create",
       {},
       "--- /dev/null\n+++ @OUT@/planted.txt\n@@ -0,0 +1 @@\n+planted\n",
       {"@OUT@/planted.txt"}},
      {"link leading out", {{"link", "-> ../outside"}}, "--- a/link/victim.txt\n+++ b/link/victim.txt\n" + kVictimHunk,
       {"link/victim.txt"}},
      {"link leading nowhere",
       {{"dead", "-> ../no-such-dir"}},
       "--- /dev/null\n+++ b/dead/planted.txt\n@@ -0,0 +1 @@\n+planted\n",
       {"dead/planted.txt"}},
      // Only `patch` finds this one while really applying; f.txt must be put back.
      {"failure while applying",
       {{"f.txt", kAbc}},
       kChangeF + "--- /dev/null\n+++ b/f.txt/new.txt\n@@ -0,0 +1 @@\n+new\n",
       {"f.txt/new.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh scene for each case, so no earlier run leaves anything behind.
    tScene s(c.Work, c.Diff);
    tTree before = Snapshot(s.Work);
    tRun run = RunPatchd(s.Work, {"up.upd"});
    std::vector<std::string> want{kUnable};
    for (std::string f : c.Listed) {
      // Only the first @OUT@ is replaced; each listed name holds at most one.
      if (auto at = f.find("@OUT@"); at != std::string::npos) f.replace(at, 5, s.Outside.string());
      want.push_back(f);
    }
    EXPECT_EQ(run.Out, want) << run.Show();
    EXPECT_EQ(run.Exit, 1) << run.Show();
    EXPECT_NE(run.Err, "") << "a reason for every refused file";
    EXPECT_EQ(Snapshot(s.Work), before) << "the work directory must stay as it was\n" << run.Show();
    // Outside must still hold victim.txt alone and unchanged, which also catches a created
    // planted.txt.
    EXPECT_EQ(Snapshot(s.Outside), (tTree{{"victim.txt", kAbc}})) << run.Show();
  }
}

// The environment variable makes the tool end by SIGKILL before the n-th rename, counting from
// zero. The update changes four files, hence renames 0 to 3.
TEST(PatchdTest, AKillBeforeTheRenamesChangesNothingAndTheNextRunCompletes) {
  const std::string diff = kChangeF + kChangeG + "--- /dev/null\n+++ b/sub/new.txt\n@@ -0,0 +1 @@\n+new\n" +
                           "--- a/gone.txt\n+++ /dev/null\n@@ -1 +0,0 @@\n-x\n";
  const tTree work = {{"f.txt", kAbc}, {"g.txt", kG}, {"gone.txt", "x\n"}};
  const tTree after = {
      {"f.txt", "a\nB\nc\n"}, {"g.txt", "0\none\n2\n"}, {"sub", "<dir>"}, {"sub/new.txt", "new\n"}, {"up.upd", diff}};
  // Killed before its first, second, ... fourth rename.
  for (int killAt = 0; killAt < 4; ++killAt) {
    SCOPED_TRACE("killed before rename " + std::to_string(killAt));
    tScene s(work, diff);
    tTree before = Snapshot(s.Work);
    tRun killed = RunPatchd(s.Work, {"up.upd"}, "PATCHD_KILL_BEFORE_RENAME=" + std::to_string(killAt));
    // This holds when the shell started by std::system reports a child killed by a signal as 128
    // plus the signal number.
    EXPECT_EQ(killed.Exit, 128 + SIGKILL) << killed.Show();
    if (killAt == 0) {
      // Before the first rename, the only extra entries allowed are files with .patchd. in their
      // names and the new sub directory. With those removed, the tree must equal the original.
      tTree originals = Snapshot(s.Work);
      std::erase_if(originals, [](const auto& e) { return e.first.find(".patchd.") != std::string::npos || e.first == "sub"; });
      EXPECT_EQ(originals, before) << "every original untouched";
    }
    // The rerun must finish the update from whatever state the kill left. It must also clear every
    // .patchd. leftover, since after lists none.
    tRun rerun = RunPatchd(s.Work, {"up.upd"});
    EXPECT_EQ(rerun.Out, std::vector<std::string>{kComplete}) << rerun.Show();
    EXPECT_EQ(Snapshot(s.Work), after) << "whole, and nothing left of the killed run";
  }
  // Once applied, it stays applied: another run changes nothing and completes.
  tScene s(work, diff);
  // A second run on an already updated tree must still report completion, print nothing containing
  // Reversed on standard error, and leave the tree as after.
  ASSERT_EQ(RunPatchd(s.Work, {"up.upd"}).Out, std::vector<std::string>{kComplete});
  tRun again = RunPatchd(s.Work, {"up.upd"});
  EXPECT_EQ(again.Out, std::vector<std::string>{kComplete}) << again.Show();
  EXPECT_EQ(again.Err.find("Reversed"), std::string::npos) << again.Show();
  EXPECT_EQ(Snapshot(s.Work), after);
}

// A link to a directory inside the work tree is followed, so the change lands in real/f.txt.
TEST(PatchdTest, FollowsLinksThatStayInside) {
  tScene s({{"real/f.txt", kAbc}, {"alias", "-> real"}},
           "--- a/alias/f.txt\n+++ b/alias/f.txt\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n");
  tRun run = RunPatchd(s.Work, {"up.upd"});
  EXPECT_EQ(run.Out, std::vector<std::string>{kComplete}) << run.Show();
  EXPECT_EQ(ReadFile((s.Work / "real/f.txt").string()), "a\nB\nc\n");
}

// Covers update files that cannot be applied in full. Only the first output line is fixed, and
// standard error must carry the given reason.
TEST(PatchdTest, RefusesUpdateFilesItCannotApplyInFull) {
  struct tCase {
    const char* Name;
    std::string Diff;
    const char* Reason;
  } cases[] = {
      {"empty", "", "no file changes"},
      {"commentary only", "nothing to see\nhere\n", "no file changes"},
      {"headers without hunks", "--- a/f.txt\n+++ b/f.txt\n", "no hunks"},
      {"context diff",
       "*** a/f.txt\n--- b/f.txt\n***************\n*** 1,3 ****\n  a\n! b\n  c\n--- 1,3 ----\n  a\n! B\n  c\n",
       "context diffs"},
      {"binary change", kChangeF + "diff --git a/x.bin b/x.bin\nGIT binary patch\nliteral 3\nKcmZ>\n\n",
       "binary"},
      {"rename", kChangeF + "diff --git a/f.txt b/g.txt\nsimilarity index 100%\nrename from f.txt\nrename to g.txt\n",
       "renames"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // f.txt would take kChangeF, so the binary and rename cases are refused even though a usable
    // change comes before them.
    tScene s({{"f.txt", kAbc}}, c.Diff);
    tTree before = Snapshot(s.Work);
    tRun run = RunPatchd(s.Work, {"up.upd"});
    ASSERT_FALSE(run.Out.empty()) << run.Show();
    EXPECT_EQ(run.Out[0], kUnable) << run.Show();
    EXPECT_EQ(run.Exit, 1) << run.Show();
    EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << run.Show();
    EXPECT_EQ(Snapshot(s.Work), before) << run.Show();
  }
}

// Usage faults print only kUnable, but exit with a code other than 0 and 1 to keep them apart from
// refused updates.
TEST(PatchdTest, WrongArgumentsFailWithTheVerdictAndAReason) {
  struct tCase {
    const char* Name;
    std::vector<std::string> Args;
    const char* Reason;
  } cases[] = {
      {"no argument", {}, "exactly one argument"},
      {"two arguments", {"up.upd", "up.upd"}, "exactly one argument"},
      {"missing update file", {"missing.upd"}, "No such file"},
      {"a directory", {"adir"}, "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // adir gives the directory case something to name. The expected reasons are the system's
    // messages for a missing file and for a directory.
    tScene s({{"f.txt", kAbc}, {"adir", "<dir>"}}, kChangeF);
    tTree before = Snapshot(s.Work);
    tRun run = RunPatchd(s.Work, c.Args);
    EXPECT_EQ(run.Out, std::vector<std::string>{kUnable}) << run.Show();
    EXPECT_NE(run.Exit, 0) << run.Show();
    EXPECT_NE(run.Exit, 1) << "usage faults stand apart from refused updates\n" << run.Show();
    EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << run.Show();
    EXPECT_EQ(Snapshot(s.Work), before) << run.Show();
  }
}

}  // namespace
