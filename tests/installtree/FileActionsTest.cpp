/*
 * Tests the copy, directory and link actions, plus the parameter check of tInstDataCopy. Each test
 * builds the tree with Read, sometimes sets a node's source directory straight through
 * tInstDataCopy::Value, and then runs RunInstall. It compares FileList() against ListFile(...) and
 * Shown against Header and Summary. A single-file copy asks before overwriting, answered through
 * tScriptedAsk. A first argument of "|name.lst" switches to list mode, where each line of the list
 * file names a subdirectory and a source file.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "installtree/InstDataCopy.h"
#include "installtree/RunTestSupport.h"

using testutil::ReadFile;
using testutil::tScriptedAsk;
using testutil::WriteFile;
namespace fs = testutil::fs;

using FileActions = tRunFixture;

// With NameCase 1 the created directory is upper-cased (BIN) but the copied file keeps its name.
TEST_F(FileActions, UpperCaseCopiesIntoTheUpperCaseDirectory) {
  WriteFile(Tmp / "readme.txt", "text");
  Read("[A]@P@G\n[AA]D@P@dir@0@@bin\n[AB]C@P@Readme@1@readme.txt@bin@\n");
  Root->NameCase = 1;
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(ReadFile(Target + "/BIN/readme.txt"), "text");
  EXPECT_FALSE(fs::exists(Target + "/bin"));
  EXPECT_EQ(FileList(), ListFile({" Dir " + Target + "/BIN/", "[Cpy Readme]"}));
  EXPECT_EQ(Shown(), Join(Join(Header(), {"'readme.txt' copied"}), Summary()));
}

// Yes overwrites the file, No keeps it, and Cancel aborts with a two-line critical message. Each
// answer is asked exactly once with the same question.
TEST_F(FileActions, ASingleFileCopyAsksBeforeOverwriting) {
  struct tCase {
    tAnswer answer;
    std::string content;
    std::string critical;
  };
  for (const auto& c : std::vector<tCase>{{anYes, "new", ""},
                                          {anNo, "old", ""},
                                          {anCancel, "old", "Installation aborted.\r\nInstallation aborted by user."}}) {
    WriteFile(Tmp / "f.txt", "new");
    WriteFile(Target + "/f.txt", "old");
    Read("[A]@P@G\n[AA]C@P@File@1@f.txt@@\n");
    tScriptedAsk ask({c.answer});
    EXPECT_EQ(RunInstall(), c.critical) << "answer " << c.answer;
    EXPECT_EQ(ReadFile(Target + "/f.txt"), c.content) << "answer " << c.answer;
    EXPECT_EQ(ask.Asked, std::vector<std::string>{"File " + Target + "/f.txt already exists.\r\noverwrite?"});
    if (c.critical.empty()) {
      EXPECT_EQ(Shown()[3], "'f.txt' copied") << "logged after No as well";
    }
    // The log is cleared so that the next answer's Shown()[3] is its own.
    Collector.Log = tLogLines();
  }
}

TEST_F(FileActions, ListModeCopiesFromTheSourceDirectoryWithItsRetryRule) {
  WriteFile(Tmp / "src/docs/readme.txt", "from docs");
  WriteFile(Tmp / "src/flat.txt", "flat");
  WriteFile(Tmp / "src/ro.txt", "read-only");
  fs::permissions(Tmp / "src/ro.txt", fs::perms::owner_read);
  WriteFile(Tmp / "docs.lst", "; comment\n\n.@docs/readme.txt@ignored\n.\\@sub/flat.txt\nManual\\Part@ro.txt\n");
  Read("[A]@P@G\n[AA]C@P@Docs@1@|docs.lst@doc@Where?\n");
  static_cast<tInstDataCopy*>(testutil::Node(*Root, "AA"))->Value = Tmp / "src";
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(ReadFile(Target + "/doc/readme.txt"), "from docs");
  EXPECT_EQ(ReadFile(Target + "/doc/flat.txt"), "flat") << "taken directly from the source directory";
  EXPECT_EQ(ReadFile(Target + "/doc/manual/part/ro.txt"), "read-only");
  EXPECT_TRUE((fs::status(Target + "/doc/manual/part/ro.txt").permissions() & fs::perms::owner_write) != fs::perms::none)
      << "arrives writable";
  EXPECT_EQ(FileList(), ListFile({"[Cpy Docs]", " Cpy " + Target + "/doc/readme.txt", " Cpy " + Target + "/doc/flat.txt",
                                  " Cpy " + Target + "/doc/manual/part/ro.txt"}));
  EXPECT_EQ(Shown(), Join(Header(), Summary())) << "list mode logs nothing";
}

// An existing read-only file that is longer than the new one is replaced whole, so no tail of the
// old text survives. It becomes writable, and no temporary file stays in doc.
TEST_F(FileActions, ListModeReplacesFilesThatAreThereWhole) {
  WriteFile(Tmp / "src/new.txt", "new content");
  fs::permissions(Tmp / "src/new.txt", fs::perms::owner_read);
  WriteFile(Target + "/doc/new.txt", "an old and longer content");
  fs::permissions(Target + "/doc/new.txt", fs::perms::owner_read);
  WriteFile(Tmp / "docs.lst", ".@new.txt\n");
  Read("[A]@P@G\n[AA]C@P@Docs@1@|docs.lst@doc@Where?\n");
  static_cast<tInstDataCopy*>(testutil::Node(*Root, "AA"))->Value = Tmp / "src";
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(ReadFile(Target + "/doc/new.txt"), "new content");
  EXPECT_TRUE((fs::status(Target + "/doc/new.txt").permissions() & fs::perms::owner_write) != fs::perms::none);
  EXPECT_EQ(std::distance(fs::directory_iterator(Target + "/doc"), fs::directory_iterator()), 1)
      << "no temporary file is left beside it";
}

// Each case fails in a different way: the list file is missing, a listed file is missing, a plain
// file sits where a directory must be, or a blank line gives empty names. Each failure is reported
// as the first line after the header, and the run continues.
TEST_F(FileActions, ListModeFailures) {
  WriteFile(Tmp / "src/a.txt", "a");
  WriteFile(Tmp / "target/blocker", "x");
  WriteFile(Tmp / "missing.lst", ".@gone.txt\n");
  WriteFile(Tmp / "blocked.lst", "blocker@a.txt\n");
  WriteFile(Tmp / "blank.lst", "   \n");
  struct tCase {
    std::string arg1, message;
  };
  std::string src = Tmp / "src";
  for (const auto& c : std::vector<tCase>{
           {"|none.lst", "Could not open input file 'none.lst'."},
           {"|missing.lst", "error copying \r\n" + src + "/gone.txt\r\nto\r\n" + Target + "/gone.txt"},
           {"|blocked.lst", "could not create directory " + Target + "/blocker/"},
           {"|blank.lst", "error copying \r\n" + src + "/\r\nto\r\n" + Target + "/"},
       }) {
    Collector.Log = tLogLines();
    Read("[A]@P@G\n[AA]C@P@T@1@" + c.arg1 + "@@P\n");
    static_cast<tInstDataCopy*>(testutil::Node(*Root, "AA"))->Value = src;
    EXPECT_EQ(RunInstall(), "") << c.arg1;
    // The size check comes first, so indexing [3] cannot read past the end.
    ASSERT_GE(Shown().size(), 4u);
    // The log shows CR LF as blanks; the message itself keeps them.
    std::string shown = c.message;
    for (char& ch : shown)
      if (ch == '\r' || ch == '\n') ch = ' ';
    EXPECT_EQ(Shown()[3], shown) << c.arg1;
  }
  // The file that blocked the directory is never overwritten.
  EXPECT_EQ(ReadFile(Tmp / "target/blocker"), "x");
}

// The copy fails because blocker is a file, yet the next directory node still runs.
TEST_F(FileActions, CopyCannotCreateItsDestination) {
  WriteFile(Tmp / "f.txt", "f");
  WriteFile(Tmp / "target/blocker", "x");
  Read("[A]@P@G\n[AA]C@P@T@1@f.txt@blocker@\n[AB]D@P@after@0@@after\n");
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(Shown()[3], "could not create directory " + Target + "/blocker/");
  EXPECT_TRUE(fs::is_directory(Target + "/after")) << "only this node failed";
}

// A node marked U does nothing: it copies nothing, creates no directory and logs nothing between
// header and summary.
TEST_F(FileActions, DeselectedCopiesDoNothing) {
  Read("[A]@P@G\n[AA]C@U@T@1@nowhere.txt@sub@\n[AB]D@P@d@0@@d\n");
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(Shown(), Join(Header(), Summary()));
  EXPECT_FALSE(fs::exists(Target + "/sub"));
}

// CheckParam throws eParamError with HelpContext 0 in each of these cases: an empty source path, a
// missing directory, a missing list file, or a listed file found nowhere. In good.lst,
// sub/flat.txt passes because flat.txt is in src itself. A single-file copy with an empty value
// passes.
TEST_F(FileActions, SourceDirectoryCheck) {
  WriteFile(Tmp / "src/docs/readme.txt", "r");
  WriteFile(Tmp / "src/flat.txt", "f");
  WriteFile(Tmp / "good.lst", ".@docs/readme.txt\n.@sub/flat.txt\n");
  WriteFile(Tmp / "bad.lst", ".@docs/readme.txt\n.@docs/gone.txt\n");
  struct tCase {
    std::string arg1, value, message;
  };
  std::string src = Tmp / "src";
  for (const auto& c : std::vector<tCase>{
           {"|good.lst", src, ""},
           {"|good.lst", "", "You must enter a source path."},
           {"|good.lst", Tmp / "nowhere", "Directory '" + (Tmp / "nowhere") + "' does not exist."},
           {"|none.lst", src, "Could not open input file 'none.lst'."},
           {"|bad.lst", src, "File '" + src + "/docs/gone.txt' does not exist."},
           {"single.txt", "", ""},
       }) {
    Read("[A]@P@G\n[AA]C@P@T@1@" + c.arg1 + "@@P\n");
    auto* copy = static_cast<tInstDataCopy*>(testutil::Node(*Root, "AA"));
    copy->SetParamValue(c.value);
    std::string message;
    try {
      copy->CheckParam();
    } catch (const eParamError& e) {
      message = e.what();
      EXPECT_EQ(e.HelpContext, 0);
    }
    EXPECT_EQ(message, c.message) << c.arg1 << " in '" << c.value << "'";
  }
}

// The first link is created at Tmp/qx. The second, with the same link name, fails with EEXIST,
// logged as the negated errno, and leaves the first link in place.
TEST_F(FileActions, SymbolicLinksLogTheirOutcome) {
  Read("[A]@P@G\n[AA]L@P@" + (Tmp / "qx") + "@0@bin/qx@\n[AB]L@P@" + (Tmp / "qx") + "@0@bin/again@\n");
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(fs::read_symlink(Tmp.Path / "qx"), Target + "/bin/qx");
  EXPECT_EQ(Shown(), Join(Join(Header(), {"Create symlink from " + Target + "/bin/qx to " + (Tmp / "qx") + " OK",
                                          "Create symlink from " + Target + "/bin/again to " + (Tmp / "qx") +
                                              " Failed: rc = -" + std::to_string(EEXIST)}),
                          Summary(1)));
  EXPECT_EQ(fs::read_symlink(Tmp.Path / "qx"), Target + "/bin/qx") << "the existing link stays";
}

// Under the Win32 personality the link node creates nothing.
TEST_F(FileActions, SymbolicLinksAndStartMenuDoNothingWhereThePlatformHasNone) {
  Read("[A]@P@G\n[AA]L@P@" + (Tmp / "qx") + "@0@bin/qx@\n");
  testutil::tPersonalityScope win(psWin32, "C=" + Tmp.Path.string());
  EXPECT_EQ(RunInstall(), "");
  EXPECT_FALSE(fs::is_symlink(Tmp.Path / "qx"));
}
