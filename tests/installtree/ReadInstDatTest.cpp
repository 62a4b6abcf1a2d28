/*
 * Tests ReadInstallDat, which parses an install.dat text of key=value header lines and bracketed
 * node lines into a tree under a tInstDataRoot. Each test writes its text into a scratch
 * directory, makes that directory current and reads it through the fixture. The fixture also
 * creates rtl.rar and pkg.rar, so actions that name those archives survive pruning. Parse failures
 * raise eInstDatError with exact messages, which the tests check through Error, and an unreadable
 * file raises eIoError. Further tests cover placement by identifier, pruning of empty or
 * unsatisfiable groups, line cutting across read blocks, a seeded fuzz run and node ownership
 * after removal.
 */
#include "installtree/ReadInstDat.h"

#include <gtest/gtest.h>

#include <random>

#include "installtree/Errors.h"
#include "installtree/InstDataCopy.h"
#include "installtree/InstDataPatch.h"
#include "installtree/InstDataUnpack.h"
#include "testutil/TestUtil.h"

using testutil::tChangeDir;
using testutil::tPersonalityScope;
using testutil::tTempDir;
using testutil::WriteFile;

namespace {

// Reads an install.dat text in a scratch directory that also holds rtl.rar and pkg.rar.
class ReadInstDat : public ::testing::Test {
 protected:
  // Both archives hold a placeholder byte because the tests need only that they exist; a node
  // whose archive is missing is pruned.
  void SetUp() override {
    WriteFile(Tmp / "rtl.rar", "x");
    WriteFile(Tmp / "pkg.rar", "x");
  }
  std::unique_ptr<tInstDataRoot> Read(const std::string& text) {
    WriteFile(Tmp / "install.dat", text);
    // ReadInstallDat gets a relative name, so the scratch directory must be current while it
    // reads, and the scope of cd covers exactly that read.
    tChangeDir cd(Tmp.Path);
    return ReadInstallDat("install.dat");
  }
  // The message of the error the text raises, or "<no error>".
  std::string Error(const std::string& text) {
    try {
      // The tree is discarded because only whether and how the read throws matters here; any other
      // exception type escapes and fails the test.
      Read(text);
    } catch (const eInstDatError& e) {
      return e.what();
    }
    return "<no error>";
  }
  tTempDir Tmp;
};

// The smallest tree that survives pruning is one group holding one directory action. It is
// appended to header-only texts so they do not fail with 'Nothing to install.'
const char* kOneNode = "[A]@P@Compiler\n[AB]D@P@Dir@1@@bin\n";

}  // namespace

TEST_F(ReadInstDat, HeaderKeysAreCaseInsensitiveAndKeepTheirValues) {
  // Keys match in any case and header lines may follow node lines. The repeated PRODUCT sets the
  // same value again, and each INSTALLHINT adds one entry in file order.
  auto root = Read(std::string("product=Orvane v2.1\nINSTALLINI= qx.ini\nInstallHint=first\n") + kOneNode +
                   "INSTALLHINT=second\nPRODUCT=Orvane v2.1\n");
  EXPECT_EQ(root->Product, "Orvane v2.1");
  EXPECT_EQ(root->IniName, " qx.ini") << "blanks after = stay";
  EXPECT_EQ(root->Hints, (std::vector<std::string>{"first", "second"}));
  // ProductTitle appends a build suffix to Product.
  EXPECT_EQ(root->ProductTitle(), "Orvane v2.1 Build 279");
}

TEST_F(ReadInstDat, EachPersonalityHonoursOnlyItsBaseDirectoryKey) {
  // Both keys are present, and which one sets BaseDir depends only on the active personality.
  const std::string text = std::string("BASEDIR=\\DEV\nBASEUNX=/usr/lib/dev\n") + kOneNode;
  {
    tPersonalityScope linux(psLinux);
    EXPECT_EQ(Read(text)->BaseDir, "/usr/lib/dev");
  }
  {
    tPersonalityScope win(psWin32, "C=" + Tmp.Path.string());
    EXPECT_EQ(Read(text)->BaseDir, "\\DEV");
  }
}

TEST_F(ReadInstDat, CommentsBlankLinesAndLineEndsAreTolerated) {
  // Leading non-text bytes, comment lines (indented ones too), whitespace-only lines, CR LF ends,
  // surrounding tabs and a missing final newline all parse.
  auto root = Read(std::string("\xEF\xBB\xBF; comment\r\n   ; indented comment\r\n\t\r\n") +
                   "\t[A]@P@Compiler\t\r\n[AB]D@P@Dir@1@@bin");  // no final newline
  ASSERT_EQ(root->CountChildren(kAllStates), 1);
  auto* group = static_cast<tInstDataParent*>(root->GetChild(0));
  EXPECT_EQ(group->Title, "Compiler");
  ASSERT_EQ(group->CountChildren(kAllStates), 1);
  EXPECT_EQ(static_cast<tInstDataLeaf*>(group->GetChild(0))->Arg2, "bin");
}

TEST_F(ReadInstDat, NodeLinesBuildTheTree) {
  tPersonalityScope linux(psLinux);
  // Leaf fields are kind@state@title@size@arg1@arg2, with an optional prompt. P and W are
  // selectable, M mandatory and H hidden, so group A gets two selectable children, one mandatory
  // and one hidden.
  auto root = Read("[A]@P@Compiler\n[AB]Unpack@W@Runtime library@2048@rtl.rar@\\DEV\\LIB\n"
                   "[AC]C@U@Docs@10@|Docs.LST@DOC@Source of the docs\n[AD]D@M@Bin@0@@BIN\n"
                   "[AE]D@H@Hidden@-3@@X\n");
  auto* a = static_cast<tInstDataParent*>(root->GetChild(0));
  ASSERT_EQ(a->Selectable.size(), 2u);
  ASSERT_EQ(a->Mandatory.size(), 1u);
  ASSERT_EQ(a->Hidden.size(), 1u);
  auto* unpack = dynamic_cast<tInstDataUnpack*>(a->Selectable[0].get());
  ASSERT_NE(unpack, nullptr);
  EXPECT_EQ(unpack->Parent, a);
  EXPECT_EQ(unpack->RawState(), ssYes);
  EXPECT_TRUE(unpack->Free);
  EXPECT_EQ(unpack->OwnSizeKiB, 2048);
  EXPECT_EQ(unpack->Arg1, "rtl.rar");
  // Under Linux the argument is lower-cased and its backslashes become slashes, so \DEV\LIB
  // becomes /dev/lib.
  EXPECT_EQ(unpack->Arg2, "/dev/lib");
  auto* copy = dynamic_cast<tInstDataCopy*>(a->Selectable[1].get());
  ASSERT_NE(copy, nullptr);
  // Arguments are lower-cased and the leading bar stays.
  EXPECT_EQ(copy->Arg1, "|docs.lst");
  EXPECT_EQ(copy->Arg2, "doc");
  EXPECT_EQ(copy->Prompt, "Source of the docs") << "prompts keep their case";
  EXPECT_EQ(copy->RawState(), ssNo);
  // A negative size is kept as written.
  EXPECT_EQ(static_cast<tInstDataLeaf*>(a->Hidden[0].get())->OwnSizeKiB, -3);
}

TEST_F(ReadInstDat, Win32ArgumentsKeepBackslashes) {
  tPersonalityScope win(psWin32, "C=" + Tmp.Path.string());
  // Under Win32 the same argument is only lower-cased and keeps its backslashes.
  auto root = Read("[A]@P@Compiler\n[AB]Unpack@W@Runtime library@2048@rtl.rar@\\DEV\\LIB\n");
  auto* leaf = static_cast<tInstDataLeaf*>(static_cast<tInstDataParent*>(root->GetChild(0))->GetChild(0));
  EXPECT_EQ(leaf->Arg2, "\\dev\\lib");
}

TEST_F(ReadInstDat, StateLettersSetStateAndFree) {
  struct tCase {
    char letter;
    tSelectState state;
    bool free;
  };
  // Each letter maps to a raw state and a Free flag. O and L are unselected and not free, unlike
  // U, which is unselected but free.
  for (const auto& c : std::vector<tCase>{{'P', ssYes, true},
                                          {'W', ssYes, true},
                                          {'U', ssNo, true},
                                          {'O', ssNo, false},
                                          {'L', ssNo, false},
                                          {'M', ssMandatory, true},
                                          {'H', ssHidden, true}}) {
    auto root = Read(std::string("[A]@P@G\n[AB]D@") + c.letter + "@T@1@@x\n");
    auto* leaf = static_cast<tInstDataParent*>(root->GetChild(0))->GetChild(0);
    EXPECT_EQ(leaf->RawState(), c.state) << "letter " << c.letter;
    EXPECT_EQ(leaf->Free, c.free) << "letter " << c.letter;
  }
}

TEST_F(ReadInstDat, MalformedSizeCountsAsZero) {
  // Non-numeric, partly numeric, empty and out-of-range sizes all yield 0 rather than an error.
  for (const std::string size : {"abc", "12x", "", "99999999999"}) {
    auto root = Read("[A]@P@G\n[AB]D@P@T@" + size + "@@x\n");
    auto* leaf = static_cast<tInstDataLeaf*>(static_cast<tInstDataParent*>(root->GetChild(0))->GetChild(0));
    EXPECT_EQ(leaf->OwnSizeKiB, 0) << "size field: " << size;
  }
}

TEST_F(ReadInstDat, BadLinesGiveTheExactMessages) {
  struct tCase {
    std::string text, message;
  };
  const std::string ok = "[A]@P@Compiler\n";
  // Each message quotes the line as read, without its line end. A parenthesised reason follows
  // only for state faults, identifier length and missing patch parameters. A child whose parent is
  // missing or is a leaf names the parent identifier, which is the child's identifier minus its
  // last character. Kinds and state letters are case-sensitive, and a blank before = makes a
  // header line invalid.
  for (const auto& c : std::vector<tCase>{
           {"PRODUCT =x\n", "invalid line in install.dat: 'PRODUCT =x'"},
           {"  garbage  \n", "invalid line in install.dat: '  garbage  '"},
           {"[A]@P@Compiler@x\n", "invalid line in install.dat: '[A]@P@Compiler@x'"},
           {ok + "[AB]X@P@T@1@a@b\n", "invalid line in install.dat: '[AB]X@P@T@1@a@b'"},
           {ok + "[AB]u@P@T@1@a@b\n", "invalid line in install.dat: '[AB]u@P@T@1@a@b'"},
           {ok + "[AB]D@@T@1@a@b\n", "invalid line in install.dat: '[AB]D@@T@1@a@b'(No selection state.)"},
           {ok + "[AB]D@Y@T@1@a@b\n", "invalid line in install.dat: '[AB]D@Y@T@1@a@b'(Invalid selection state)"},
           {"[A]@Q@Group\n", "invalid line in install.dat: '[A]@Q@Group'(Invalid selection state)"},
           {ok + "[AB]@@Group\n", "invalid line in install.dat: '[AB]@@Group'(No selection state.)"},
           // A NUL byte would cut the names made from the line short; control characters
           // show in caret form in the message.
           {ok + std::string("[AB]D@P@T@1@@d:\\..\0\\x\n", 22), "invalid line in install.dat: '[AB]D@P@T@1@@d:\\..^@\\x'"},
           {std::string("BASEUNX=/opt\0/x\n", 16) + ok, "invalid line in install.dat: 'BASEUNX=/opt^@/x'"},
           {"\x1b[2Jjunk\n", "invalid line in install.dat: '^[[2Jjunk'"},
           {ok + "[AB]D@p@T@1@a@b\n", "invalid line in install.dat: '[AB]D@p@T@1@a@b'(Invalid selection state)"},
           {ok + "[AB]D@P@T@1@a@b@c\n", "invalid line in install.dat: '[AB]D@P@T@1@a@b@c'"},
           {ok + "[AB]P@P@T@1@pkg.rar@b@prompt@/src\n",
            "invalid line in install.dat: '[AB]P@P@T@1@pkg.rar@b@prompt@/src'(Not enough parameters.)"},
           {ok + "[AB]P@P@T@1@pkg.rar@b@prompt@/src@a.upd@@junk\n",
            "invalid line in install.dat: '[AB]P@P@T@1@pkg.rar@b@prompt@/src@a.upd@@junk'"},
           {"[A@P@T\n", "invalid line in install.dat: '[A@P@T'"},
           {"[]@P@T\n", "invalid line in install.dat: '[]@P@T'"},
           {"[A]   \n", "invalid line in install.dat: '[A]   '"},
           {"[ABC]D@P@T@1@@x\n", "invalid child item [A]"},
           {ok + "[ABC]D@P@T@1@@x\n", "invalid child item [AB]"},
           {ok + "[AB]D@P@T@1@@x\n[ABC]D@P@T@1@@y\n", "invalid child item [AB]"},
           {"; only comments\nPRODUCT=x\n", "Nothing to install."},
           {"[A]@P@Empty group\n", "Nothing to install."},
       }) {
    EXPECT_EQ(Error(c.text), c.message) << "install.dat:\n" << c.text;
  }
}

TEST_F(ReadInstDat, LongLinesAreCutAt255BeforeParsing) {
  std::string title(300, 't');
  std::string line = "[A]@P@" + title;
  auto root = Read(line + "\n[AB]D@P@T@1@@x\n");
  // The cut happens before fields are split. The six characters of [A]@P@ leave 255 - 6 = 249
  // characters for the title.
  EXPECT_EQ(root->GetChild(0)->Title, std::string(255 - 6, 't'));
  std::string tooLong = "[A]@P@G\n[AB]D@P@T@1@@x@" + std::string(300, 'y') + "\n";
  // The prefix [AB]D@P@T@1@@x@ is 15 characters long, so 240 y's remain after the cut, and the
  // surplus field still makes the line invalid.
  EXPECT_EQ(Error(tooLong), "invalid line in install.dat: '[AB]D@P@T@1@@x@" + std::string(255 - 15, 'y') + "'");
}

TEST_F(ReadInstDat, IdentifiersDeeperThanTenLevelsAreRejected) {
  std::string groups, id;
  // Builds nine nested groups, from A through ABCDEFGHI, each one the parent of the next.
  for (char c = 'A'; c <= 'I'; ++c) {
    id += c;
    groups += "[" + id + "]@P@Level " + id + "\n";
  }
  auto root = Read(groups + "[ABCDEFGHIJ]D@P@Leaf@1@@x\n");  // ten characters are fine
  EXPECT_EQ(root->CountItems(kAllStates), 1);
  // An eleven-character identifier fails even though its parent group exists.
  EXPECT_EQ(Error(groups + "[ABCDEFGHIJ]@P@G\n[ABCDEFGHIJK]D@P@T@1@@x\n"),
            "invalid line in install.dat: '[ABCDEFGHIJK]D@P@T@1@@x'(Identifier longer than 10 characters.)");
}

TEST_F(ReadInstDat, AChildUnderAnActionIsRejected) {
  // A directory action cannot hold children, so the message names the leaf [AB].
  EXPECT_EQ(Error("[A]@P@G\n[AB]D@P@T@1@@x\n[ABC]D@P@T@1@@y\n"), "invalid child item [AB]");
}

TEST_F(ReadInstDat, PruningDropsMissingArchivesAndEmptyGroups) {
  // Group B loses its only action to the missing gone.rar and, now empty, is dropped. Group C is
  // dropped whole because its lost action is mandatory, even though its directory action remains.
  auto root = Read("[A]@P@Has archive\n[AB]U@P@T@1@rtl.rar@\n[B]@P@Lost archive\n[BA]U@P@T@1@gone.rar@\n"
                   "[C]@P@Mandatory lost\n[CA]U@M@T@1@gone.rar@\n[CB]D@P@T@1@@x\n");
  ASSERT_EQ(root->CountChildren(kAllStates), 1);
  EXPECT_EQ(root->GetChild(0)->Title, "Has archive");
  EXPECT_EQ(Error("[H]@H@Hidden\n[HA]U@P@T@1@gone.rar@\n[A]@P@G\n[AB]D@P@T@1@@x\n"), "Nothing to install.")
      << "a hidden top-level group that cannot be installed fails the root";
}

TEST_F(ReadInstDat, PatchReadsItsSourceDirectoryFromTheIniFile) {
  WriteFile(Tmp / "qx.ini", "[Patches]\nP1=/remembered\n");
  // The field after the prompt is a default source directory, optionally followed by # and a key.
  // When that key exists in the [Patches] section of the INSTALLINI file, its value replaces the
  // default. The fields after it list the update files.
  auto root = Read("INSTALLINI=qx.ini\n[A]@P@G\n"
                   "[AB]P@P@Patch@5@pkg.rar@src@Where is it?@/default#P1@one.upd@two.upd\n"
                   "[AC]P@P@Patch@5@pkg.rar@src@Where is it?@/plain@one.upd\n"
                   "[AD]P@P@Patch@5@pkg.rar@src@Where is it?@/default#P2@one.upd\n");
  auto* a = static_cast<tInstDataParent*>(root->GetChild(0));
  auto* p1 = dynamic_cast<tInstDataPatch*>(a->GetChild(0));
  auto* p2 = dynamic_cast<tInstDataPatch*>(a->GetChild(1));
  auto* p3 = dynamic_cast<tInstDataPatch*>(a->GetChild(2));
  ASSERT_TRUE(p1 && p2 && p3);
  EXPECT_EQ(p1->Archive, "pkg.rar");
  // Arg1 is built from the archive's stem, with a bar before it and .TXT after it.
  EXPECT_EQ(p1->Arg1, "|pkg.TXT");
  EXPECT_EQ(p1->Value, "/remembered");
  EXPECT_EQ(p1->IniKey, "P1");
  EXPECT_EQ(p1->UpdateFiles, (std::vector<std::string>{"one.upd", "two.upd"}));
  EXPECT_EQ(p2->Value, "/plain");
  EXPECT_EQ(p2->IniKey, "");
  // P2 is absent from the ini file, so the default stands.
  EXPECT_EQ(p3->Value, "/default");
}

TEST_F(ReadInstDat, MissingFileNamesTheFileAndTheReason) {
  try {
    // The message holds both the path as given and the system's reason text.
    ReadInstallDat((Tmp / "nowhere") + "/install.dat");
    FAIL() << "no error";
  } catch (const eIoError& e) {
    EXPECT_NE(std::string(e.what()).find("nowhere/install.dat"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
  }
  EXPECT_THROW(ReadInstallDat(Tmp.Path.string()), eIoError) << "a directory cannot be read as install.dat";
}

TEST_F(ReadInstDat, DuplicateIdentifiersArePlacedAndTheFirstTakesChildren) {
  // Both [A] lines become groups. [AB] goes under the first, and the second, left empty, is
  // pruned.
  auto root = Read("[A]@P@First\n[A]@P@Second\n[AB]D@P@T@1@@x\n[B]@P@Other\n[BA]D@P@T@1@@y\n");
  ASSERT_EQ(root->CountChildren(kAllStates), 2) << "the second [A], empty, is pruned";
  EXPECT_EQ(root->GetChild(0)->Title, "First");
}

TEST_F(ReadInstDat, RandomAndMutatedLinesGiveARootOrAnInstDatError) {
  // Valid lines of every kind, which the loop below mutates into near-valid and random input.
  const std::vector<std::string> seeds = {
      "[A]@P@Compiler",  "[AB]U@W@Runtime@2048@rtl.rar@\\DEV\\LIB", "[AC]C@P@Docs@1@|docs.lst@doc@Prompt",
      "[AD]P@P@Patch@5@pkg.rar@src@Where@/d#K@a.upd", "PRODUCT=Orvane", "BASEUNX=/opt/qx", "; comment",
      "INSTALLHINT=hint", "[B]@M@Mandatory", "[BA]D@H@T@1@@x"};
  // The fixed seed makes every run produce the same texts.
  std::mt19937 rng(12345);
  // Returns a uniform index in [0, n), so n must be at least 1.
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  const std::string alphabet = "[]@;=PWUOLMHDICBSUP \t\r\x01\xff#|\\/.ABab0123456789-";
  int roots = 0, errors = 0;
  for (int round = 0; round < 1500; ++round) {
    std::string text;
    // Each round builds between 1 and 8 lines.
    for (std::size_t n = 1 + pick(8); n-- > 0;) {
      std::string line = seeds[pick(seeds.size())];
      // Four outcomes: replace characters, truncate, substitute 0 to 299 random bytes, or keep the
      // seed line unchanged.
      switch (pick(4)) {
        case 0:  // replace characters
          for (std::size_t k = 1 + pick(4); k-- > 0;) line[pick(line.size())] = alphabet[pick(alphabet.size())];
          break;
        case 1:  // cut
          line.resize(pick(line.size() + 1));
          break;
        case 2: {  // random bytes
          line.clear();
          for (std::size_t k = pick(300); k-- > 0;) line += char(pick(256));
          break;
        }
        default:
          break;
      }
      // Two lines in three end in LF and the rest in CR LF.
      text += line + (pick(3) ? "\n" : "\r\n");
    }
    try {
      auto root = Read(text);
      ASSERT_NE(root, nullptr);
      ++roots;
    } catch (const eInstDatError&) {
      ++errors;
    }
  }
  // Both outcomes must occur, which shows the mutations neither always break the text nor never
  // break it.
  EXPECT_GT(roots, 0);
  EXPECT_GT(errors, 0);
}

namespace {

// The tree as text: every node's identifier and title, its children in braces, in the
// order GetChild enumerates them.
std::string Shape(const tInstData& node) {
  // The root has an empty identifier and an empty title, so its shape starts with a bare colon.
  std::string text = node.Id + ":" + node.Title;
  auto* group = dynamic_cast<const tInstDataParent*>(&node);
  // Leaves and empty groups print without braces.
  if (!group || group->CountChildren(kAllStates) == 0) return text;
  text += "{";
  for (int i = 0; i < group->CountChildren(kAllStates); ++i) text += (i ? " " : "") + Shape(*group->GetChild(i));
  return text + "}";
}

}  // namespace

TEST_F(ReadInstDat, NodesLandUnderTheGroupTheirIdentifierNamesInAnyLineOrder) {
  struct tCase {
    std::string text, shape;
  };
  for (const auto& c : std::vector<tCase>{
           // Groups whose lines are interleaved.
           {"[A]@P@a\n[B]@P@b\n[AA]D@P@aa@1@@x\n[BA]D@P@ba@1@@x\n[AB]@P@ab\n[ABA]D@P@aba@1@@x\n[BB]D@P@bb@1@@x\n",
            ":{A:a{AA:aa AB:ab{ABA:aba}} B:b{BA:ba BB:bb}}"},
           // Deep down, back to the top, and back into a group left long before.
           {"[A]@P@a\n[AB]@P@ab\n[ABC]@P@abc\n[ABCD]D@P@abcd@1@@x\n[AC]D@P@ac@1@@x\n[B]@P@b\n[BA]D@P@ba@1@@x\n"
            "[ABE]D@P@abe@1@@x\n",
            ":{A:a{AB:ab{ABC:abc{ABCD:abcd} ABE:abe} AC:ac} B:b{BA:ba}}"},
           // A second group of one identifier: its children go where the walk from the root
           // finds that identifier first (selectable before mandatory).
           {"[A]@M@first\n[AA]D@P@one@1@@x\n[A]@P@second\n[AB]D@P@two@1@@x\n[B]@P@b\n[BA]D@P@ba@1@@x\n",
            ":{A:second{AB:two} B:b{BA:ba} A:first{AA:one}}"},
           {"[A]@P@first\n[A]@U@second\n[AB]D@P@two@1@@x\n", ":{A:first{AB:two}}"},
       }) {
    // Shape lists selectable children before mandatory ones, so in the third case the mandatory
    // first [A] comes after B.
    EXPECT_EQ(Shape(*Read(c.text)), c.shape) << "install.dat:\n" << c.text;
  }
  // Each error names the failing parent: [AB] is a leaf, [B] was never declared, [AB] does not
  // exist under [A], and [AAA] is a leaf.
  for (const auto& c : std::vector<tCase>{
           {"[A]@P@a\n[AB]D@P@t@1@@x\n[B]@P@b\n[BA]D@P@t@1@@x\n[ABC]D@P@t@1@@y\n", "invalid child item [AB]"},
           {"[A]@P@a\n[AA]D@P@t@1@@x\n[C]@P@c\n[BA]D@P@t@1@@x\n", "invalid child item [B]"},
           {"[A]@P@a\n[AA]@P@aa\n[AAA]D@P@t@1@@x\n[ABCD]D@P@t@1@@x\n", "invalid child item [AB]"},
           {"[A]@P@a\n[AA]@P@aa\n[AAA]D@P@t@1@@x\n[AAAB]D@P@t@1@@x\n", "invalid child item [AAA]"},
       }) {
    EXPECT_EQ(Error(c.text), c.shape) << "install.dat:\n" << c.text;
  }
}

TEST_F(ReadInstDat, LinesAcrossReadBlocksAndLongerThanABlock) {
  // More text than several read blocks, a comment line longer than one, and CR LF ends that
  // fall on every position of a block's end somewhere in the file.
  const std::string kChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // The 100000 x's make one comment line far longer than a read block.
  std::string text = ";" + std::string(100000, 'x') + "\r\n[A]@P@Group\r\n";
  for (char c : kChars) {
    text += "[A" + std::string(1, c) + "]@P@Sub " + c + "\r\n";
    for (char d : kChars.substr(0, 10))
      text += "[A" + std::string(1, c) + d + "]D@P@" + std::string(200 + (c + d) % 7, c) + "@1@@" + d + "\r\n";
  }
  auto root = Read(text);
  // There are 62 subgroups of ten leaves each. CountItems counts only the leaves, not the 63
  // groups.
  EXPECT_EQ(root->CountItems(kAllStates), 620);
  auto* last = static_cast<tInstDataLeaf*>(testutil::Node(*root, "Az9"));
  ASSERT_NE(last, nullptr);
  // 'z' + '9' is 122 + 57 = 179, and 179 % 7 = 4, so the title is 204 z's.
  EXPECT_EQ(last->Title, std::string(200 + ('z' + '9') % 7, 'z'));
  EXPECT_EQ(last->Arg2, "9");
}

TEST_F(ReadInstDat, NodesAreReleasedByTheirOwnersInAnyOrder) {
  // A group taken out of one tree outlives that tree and the trees read after it.
  std::string text = "[A]@P@a\n[AA]@P@kept\n";
  // Group AA gets ten leaves, AA0 to AA9, and AB is its sibling.
  for (char c = '0'; c <= '9'; ++c) text += "[AA" + std::string(1, c) + "]D@P@title " + c + "@1@@" + c + "\n";
  text += "[AB]D@P@gone@1@@x\n";
  auto first = Read(text);
  auto* a = static_cast<tInstDataParent*>(first->GetChild(0));
  // AA is A's first child. RemoveChild hands it to the caller and clears its Parent.
  std::unique_ptr<tInstData> kept = a->RemoveChild(a->GetChild(0));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Parent, nullptr);
  // Other trees are read and released while the removed group is still held, to show that
  // releasing them leaves its children intact.
  auto second = Read(text);
  first.reset();
  auto third = Read(text);
  second.reset();
  auto* group = static_cast<tInstDataParent*>(kept.get());
  ASSERT_EQ(group->CountChildren(kAllStates), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(group->GetChild(i)->Title, "title " + std::to_string(i));
    // Each child still points to the removed group.
    EXPECT_EQ(group->GetChild(i)->Parent, group);
  }
  kept.reset();
  // The third tree is unaffected by releasing the first two trees and the removed group.
  EXPECT_EQ(Shape(*third), ":{A:a{AA:kept{AA0:title 0 AA1:title 1 AA2:title 2 AA3:title 3 AA4:title 4 AA5:title 5 "
                           "AA6:title 6 AA7:title 7 AA8:title 8 AA9:title 9} AB:gone}}");
}
