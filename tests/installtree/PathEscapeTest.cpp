/*
 * Checks that names in install.dat action lines and in list files which would reach outside the
 * installation target make only their own action fail, with a message quoting the name, while
 * nothing outside the target changes. The fixture seeds files both beside and inside the target,
 * and Outside() snapshots everything beside it so each case compares the tree before and after.
 * RunAction reads a one-action install.dat under a group, points every non-root parameter at
 * Tmp/src, runs the install and returns just the action's own log lines. Further tests cover the
 * Win32 personality, symbolic links planted in the target and a list copy that meets such links.
 */
#include <gtest/gtest.h>

#include <map>

#include "installtree/InstDataCopy.h"
#include "installtree/RunTestSupport.h"
#include "strutil/StrUtil.h"

using testutil::ReadFile;
using testutil::WriteFile;
namespace fs = testutil::fs;

namespace {

// Names from install.dat and list files that would leave the installation directory: each
// fails its action with a message naming the path, and nothing outside the target changes.
class PathEscape : public tRunFixture {
 protected:
  // Files beside the target give escaping names something real to reach, so a path wrongly
  // followed shows up as a change in Outside(). The target's own qx.ini and run.sh keep the
  // unexpanded {BASEDIR} line, so a later check that they still read the same shows no action
  // wrote into them.
  void SetUp() override {
    tRunFixture::SetUp();
    WriteFile(Tmp / "a.txt", "a");
    WriteFile(Tmp / "src/a.txt", "source a");
    WriteFile(Tmp / "secret.txt", "not for the target");
    WriteFile(Tmp / "qx.ini", "[S]\nK={BASEDIR}\n");
    WriteFile(Tmp / "run.sh", "echo {BASEDIR}\n");
    WriteFile(Tmp / "x.rar", "an archive in name only");
    WriteFile(Target + "/qx.ini", "[S]\nK={BASEDIR}\n");
    WriteFile(Target + "/run.sh", "echo {BASEDIR}\n");
  }
  // Every file and directory outside the target (install.dat aside), with the content of
  // each file.
  std::map<std::string, std::string> Outside() const {
    std::map<std::string, std::string> seen;
    // The walk covers the whole scratch tree and keys entries by full path, so two snapshots
    // compare equal only when the same names exist with the same contents.
    for (auto it = fs::recursive_directory_iterator(Tmp.Path); it != fs::recursive_directory_iterator(); ++it) {
      if (it->path() == fs::path(Target)) {
        // Skipping the target's subtree, and the target entry itself, lets actions that work
        // inside the target leave the snapshot unchanged.
        it.disable_recursion_pending();
        continue;
      }
      // install.dat is left out, so its content between cases is not taken for a change.
      if (it->path() == Tmp.Path / "install.dat") continue;
      // Directories map to "<dir>", so a directory created outside, such as Tmp/out, appears as a
      // new key.
      seen[it->path().string()] = it->is_regular_file() ? ReadFile(it->path().string()) : "<dir>";
    }
    return seen;
  }
  // Runs one action line (under group A) and answers the lines it logged between the
  // header and the summary.
  std::vector<std::string> RunAction(const std::string& line) {
    // Clears the collected log so Shown() holds only this run's lines.
    Collector.Log = tLogLines();
    Read("[A]@P@G\n" + line + "\n");
    // Every parameter except the root gets Tmp/src, so a copy source such as a.txt is read from
    // src/a.txt ("source a"), not from the a.txt beside it.
    for (tInstData* p : Params())
      if (p != Root.get()) p->SetParamValue(Tmp / "src");
    // An empty result means the install itself went through: one failed action does not stop it,
    // and the summary below must count exactly that one failure.
    EXPECT_EQ(RunInstall(), "") << line;
    std::vector<std::string> shown = Shown();
    EXPECT_EQ(shown.back(), "Thank you for using Orvane!") << line;
    auto summary = std::find(shown.begin(), shown.end(), "Installation complete, but 1 actions failed; see the messages above.");
    EXPECT_NE(summary, shown.end()) << line << ": the failure is counted";
    // Drops the three header lines and the line just before the summary; if the summary is
    // missing, everything after the header is returned. With shown = h1, h2, h3, m, s, summary,
    // thanks, the result is {m}.
    return std::vector<std::string>(shown.begin() + 3, summary == shown.end() ? shown.end() : summary - 1);
  }
  // Gathers the parameters through the root's CollectParams, so RunAction can set them all.
  tParamList Params() {
    tParamList list;
    Root->CollectParams(list);
    return list;
  }
};

// One case of the first test: its action line, an optional list file and the exact lines it must
// log.
struct tEscapeCase {
  std::string line;                  // the action under group A
  std::vector<std::string> listFile;  // written to Tmp/l.lst when not empty
  std::vector<std::string> logged;   // "<T>" stands for the target, "<S>" for Tmp
};

// Replaces every "<T>" by target, then every "<S>" by tmp; "Path '<T>/x'" with target "/s/t"
// becomes "Path '/s/t/x'".
std::string Fill(std::string text, const std::string& target, const std::string& tmp) {
  for (auto [mark, by] : {std::pair{std::string("<T>"), target}, std::pair{std::string("<S>"), tmp}})
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), by);
  return text;
}

}  // namespace

TEST_F(PathEscape, NamesThatLeaveTheirDirectoryFailTheirActionAndTouchNothingOutside) {
  // install.dat's arguments arrive lower-cased; an absolute path is only absolute if the
  // scratch directory's name survives that.
  std::string abs = LowerCase(Tmp / "abs");
  const std::string leaves = "' leaves the installation directory.";
  // Each name is quoted lower-cased, and the backslash of d:\run.sh comes back as a slash. A list
  // file outside the installer's directory and a list-line source outside the source directory get
  // their own wordings; in the "/etc" case the first list line "." passes and only the second
  // fails, and the unpack case logs its start before failing.
  const std::vector<tEscapeCase> cases = {
      {"[AA]D@P@dir@0@@../out", {}, {"Path '../out" + leaves}},
      {"[AA]D@P@dir@0@@sub/../../out", {}, {"Path 'sub/../../out" + leaves}},
      {"[AA]D@P@dir@0@@" + abs, {}, {"Path '" + abs + leaves}},
      {"[AA]D@P@dir@0@@c:out", {}, {"Path 'c:out" + leaves}},
      {"[AA]D@P@dir@0@@a\x01" "b", {}, {"Path 'a^Ab' holds a control character."}},
      {"[AA]C@P@copy@1@a.txt@../out@", {}, {"Path '../out" + leaves}},
      {"[AA]C@P@copy@1@../a.txt@@", {}, {"Path '../a.txt" + leaves}},
      {"[AA]C@P@copy@1@|../l.lst@@Where?", {}, {"Path '../l.lst' leaves the installer's directory."}},
      {"[AA]C@P@copy@1@|l.lst@@Where?", {"../out@a.txt"}, {"Path '../out" + leaves}},
      {"[AA]C@P@copy@1@|l.lst@@Where?", {".@a.txt", "/etc@a.txt"}, {"Path '/etc" + leaves}},
      {"[AA]C@P@copy@1@|l.lst@@Where?", {".@../secret.txt"}, {"Path '../secret.txt' leaves the source directory."}},
      {"[AA]I@P@ini@0@../qx.ini@[S]K", {}, {"Path '../qx.ini" + leaves}},
      {"[AA]I@P@ini@0@" + LowerCase(Tmp / "qx.ini") + "@[S]K", {}, {"Path '" + LowerCase(Tmp / "qx.ini") + leaves}},
      {"[AA]B@P@batch@0@../run.sh@", {}, {"Path '../run.sh" + leaves}},
      {"[AA]B@P@batch@0@d:\\run.sh@", {}, {"Path 'd:/run.sh" + leaves}},
      {"[AA]U@P@unpack@1@x.rar@../out", {}, {"UnRARing 'x.rar'...", "Path '../out" + leaves}},
  };
  for (const auto& c : cases) {
    // l.lst is written only for cases with list lines and removed after every case, so a case
    // without list lines finds none.
    if (!c.listFile.empty()) {
      std::string text;
      for (const auto& l : c.listFile) text += l + "\n";
      WriteFile(Tmp / "l.lst", text);
    }
    // The snapshot is taken after l.lst is written, so writing it is not counted as a change.
    auto before = Outside();
    std::vector<std::string> expected;
    for (const auto& l : c.logged) expected.push_back(Fill(l, Target, Tmp.Path.string()));
    // EscapeControls keeps the case holding a control byte readable in a failure message.
    EXPECT_EQ(RunAction(c.line), expected) << EscapeControls(c.line);
    EXPECT_EQ(Outside(), before) << EscapeControls(c.line);
    // The lower-cased absolute name must not have been created by the absolute-path case.
    EXPECT_FALSE(fs::exists(abs)) << c.line;
    // Besides ../qx.ini and the absolute Tmp/qx.ini, the target's own qx.ini must stay as SetUp
    // wrote it.
    EXPECT_EQ(ReadFile(Target + "/qx.ini"), "[S]\nK={BASEDIR}\n") << c.line;
    // The list case naming ../secret.txt must not bring that file into the target.
    EXPECT_FALSE(fs::exists(Target + "/secret.txt")) << c.line;
    fs::remove(Tmp / "l.lst");
  }
}

// CheckParam on the copy node, called without running an install, must reject the same list line
// with the same message as an eParamError; the "." line before it passes.
TEST_F(PathEscape, TheSourceDirectoryCheckRejectsTheSameNames) {
  WriteFile(Tmp / "l.lst", ".@a.txt\n../out@a.txt\n");
  Read("[A]@P@G\n[AA]C@P@copy@1@|l.lst@@Where?\n");
  // static_cast relies on node AA being the copy action read from the line above.
  auto* copy = static_cast<tInstDataCopy*>(testutil::Node(*Root, "AA"));
  copy->SetParamValue(Tmp / "src");
  try {
    copy->CheckParam();
    // Reaching this line means CheckParam accepted the list.
    FAIL() << "accepted";
  } catch (const eParamError& e) {
    EXPECT_EQ(std::string(e.what()), "Path '../out' leaves the installation directory.");
  }
}

// Drive C maps to Tmp/c and D to Tmp/d; names with backslashes, three-dot components, a leading
// backslash or a drive must leave neither directory, and Tmp/c must end each case holding only
// qx21.
TEST_F(PathEscape, Win32NamesLeaveNeitherTheDirectoryNorTheDrive) {
  fs::create_directories(Tmp.Path / "c/qx21");
  WriteFile(Tmp / "c/qx21/qx.ini", "[S]\nK={BASEDIR}\n");
  testutil::tPersonalityScope win(psWin32, "C=" + (Tmp / "c") + ";D=" + (Tmp / "d"));
  fs::create_directories(Tmp.Path / "d");
  const std::string leaves = "' leaves the installation directory.";
  struct tCase {
    std::string line, logged;
  };
  // These messages keep the name's backslashes, unlike the d:\run.sh case above; a three-dot
  // component and a climb through qx21 and back still count as leaving.
  for (const auto& c : std::vector<tCase>{
           {"[AA]D@P@dir@0@@..\\out", "Path '..\\out" + leaves},
           {"[AA]D@P@dir@0@@sub\\...\\out", "Path 'sub\\...\\out" + leaves},
           {"[AA]D@P@dir@0@@\\out", "Path '\\out" + leaves},
           {"[AA]D@P@dir@0@@D:\\out", "Path 'd:\\out" + leaves},
           {"[AA]C@P@copy@1@a.txt@../out@", "Path '../out" + leaves},
           {"[AA]I@P@ini@0@..\\QX21\\..\\qx.ini@[S]K", "Path '..\\qx21\\..\\qx.ini" + leaves},
       }) {
    Collector.Log = tLogLines();
    // This test writes install.dat and reads it with ReadInstallDat itself, then sets only the
    // root's value.
    testutil::WriteFile(Tmp / "install.dat", "[A]@P@G\n" + c.line + "\n");
    Root = ReadInstallDat("install.dat");
    Root->SetParamValue("QX21");
    EXPECT_EQ(RunInstall(), "") << c.line;
    // At least four lines must exist before index 3, the first line after the three header lines,
    // is read.
    ASSERT_GE(Shown().size(), 4u);
    EXPECT_EQ(Shown()[3], c.logged) << c.line;
    EXPECT_FALSE(fs::exists(Tmp.Path / "c/out")) << c.line;
    EXPECT_FALSE(fs::exists(Tmp.Path / "d/out")) << c.line;
    // Tmp/c must still hold exactly one entry after every case.
    EXPECT_EQ(std::distance(fs::directory_iterator(Tmp.Path / "c"), fs::directory_iterator()), 1) << c.line;
  }
}

// Links inside the target point into Tmp/elsewhere. Making a directory or copying through linkdir
// is refused outright, while the ini and batch actions first log "Updating" for the linked file
// and then refuse it.
TEST_F(PathEscape, PlantedLinksOutOfTheTargetAreNotFollowed) {
  fs::create_directories(Tmp.Path / "elsewhere");
  WriteFile(Tmp / "elsewhere/outside.ini", "[S]\nK={BASEDIR}\n");
  WriteFile(Tmp / "elsewhere/outside.sh", "echo {BASEDIR}\n");
  fs::create_symlink(Tmp / "elsewhere", Target + "/linkdir");
  fs::create_symlink(Tmp / "elsewhere/outside.ini", Target + "/linked.ini");
  fs::create_symlink(Tmp / "elsewhere/outside.sh", Target + "/linked.sh");
  WriteFile(Tmp / "l.lst", "linkdir@a.txt\n");
  // Messages for directories end in a slash before the closing quote.
  const std::string out = "' leads out of the installation directory through a symbolic link.";
  struct tCase {
    std::string line, logged;
  };
  for (const auto& c : std::vector<tCase>{
           {"[AA]D@P@dir@0@@linkdir/sub", "Path '" + Target + "/linkdir/sub/" + out},
           {"[AA]C@P@copy@1@a.txt@linkdir@", "Path '" + Target + "/linkdir/" + out},
           {"[AA]C@P@copy@1@|l.lst@@Where?", "Path '" + Target + "/linkdir/" + out},
           {"[AA]I@P@ini@0@linked.ini@[S]K", "Updating " + Target + "/linked.ini"},
           {"[AA]B@P@batch@0@linked.sh@", "Updating " + Target + "/linked.sh"},
       }) {
    auto before = Outside();
    std::vector<std::string> logged = RunAction(c.line);
    ASSERT_FALSE(logged.empty()) << c.line;
    EXPECT_EQ(logged[0], c.logged) << c.line;
    // For an "Updating" first line the second must be the link message for the same path: substr(9
    // + Target.size()) drops "Updating " and the target, so "Updating /t/linked.ini" with Target
    // "/t" gives "/linked.ini" and "Path '/t/linked.ini' leads out...".
    if (logged[0].rfind("Updating ", 0) == 0) {
      ASSERT_EQ(logged.size(), 2u) << c.line;
      EXPECT_EQ(logged[1], "Path '" + Target + logged[0].substr(9 + Target.size()) + out) << c.line;
    }
    EXPECT_EQ(Outside(), before) << c.line;
  }
  EXPECT_TRUE(fs::is_empty(Tmp.Path / "elsewhere") == false);
  // Tmp/elsewhere still holds exactly its two files.
  EXPECT_EQ(std::distance(fs::directory_iterator(Tmp.Path / "elsewhere"), fs::directory_iterator()), 2);
}

// The list meets a link where a.txt goes and a linked directory under sub. Lines into "." and
// "sub" repeat; only sub/linkdir, first named on the fifth line, is refused, so one message is
// logged.
TEST_F(PathEscape, AListCopyReplacesAPlantedLinkAndChecksEveryNewDirectory) {
  fs::create_directories(Tmp.Path / "elsewhere");
  WriteFile(Tmp / "elsewhere/outside.txt", "outside");
  fs::create_symlink(Tmp / "elsewhere/outside.txt", Target + "/a.txt");
  fs::create_directories(Target + "/sub");
  fs::create_symlink(Tmp / "elsewhere", Target + "/sub/linkdir");
  // Directories already made and checked for earlier lines are not checked again; one that
  // first comes later is.
  WriteFile(Tmp / "l.lst", ".@a.txt\nsub@a.txt\n.@a.txt\nsub@a.txt\nsub/linkdir@a.txt\n");
  auto before = Outside();
  std::vector<std::string> logged = RunAction("[AA]C@P@copy@1@|l.lst@@Where?");
  EXPECT_EQ(logged, std::vector<std::string>{"Path '" + Target +
                                             "/sub/linkdir/' leads out of the installation directory through a "
                                             "symbolic link."});
  EXPECT_EQ(Outside(), before);
  // The link at a.txt gives way to a regular file with the source's content, while outside.txt
  // keeps its content through the Outside() check.
  EXPECT_FALSE(fs::is_symlink(Target + "/a.txt")) << "the link itself is replaced";
  EXPECT_EQ(ReadFile(Target + "/a.txt"), "source a");
  EXPECT_EQ(ReadFile(Target + "/sub/a.txt"), "source a");
}
