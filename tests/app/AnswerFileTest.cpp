/*
 * Tests the answer-file reader and writer. Each test writes text into a temporary file, passes it
 * to ReadAnswerFile and compares the fault messages one string at a time. The tests cover every
 * answer kind, the exact wording of each fault, a missing file, and a file written by
 * WriteAnswerFile that must read back to the same answers.
 */
#include <gtest/gtest.h>

#include "app/AnswerFile.h"
#include "installtree/ReadInstDat.h"
#include "testutil/TestUtil.h"

using testutil::ReadFile;
using testutil::tTempDir;
using testutil::WriteFile;

namespace {

// The faults of an answer file with `text`; the answers read go to `answers`.
std::vector<std::string> Faults(const std::string& text, tAnswers& answers) {
  // Every call gets its own temporary directory, so cases cannot see each other's files.
  tTempDir tmp;
  WriteFile(tmp / "answers.ini", text);
  return ReadAnswerFile(tmp / "answers.ini", answers);
}

// For cases where only the faults matter, the answers are thrown away.
std::vector<std::string> Faults(const std::string& text) {
  tAnswers answers;
  return Faults(text, answers);
}

}  // namespace

TEST(AnswerFile, ReadsEveryKindOfAnswer) {
  tAnswers a;
  // Section names, keys and yes/no words are matched without regard to case ("[install]", "MIXED",
  // "NO"). A "\r\n" line end is accepted.
  EXPECT_EQ(Faults("; a comment\n"
                   "[install]\n"
                   "Type = Custom\n"
                   "drive=d:\n"
                   "NameCase=MIXED\n"
                   "BaseDir=/opt/orvane 21\n"
                   "UseExisting=yes\n"
                   "CreateDir=no\n"
                   "AllowLowSpace=Yes\n"
                   "Overwrite=NO\n"
                   "\n"
                   "[Components]\n"
                   "AIA=yes\n"
                   "BC=no\n"
                   "[Parameters]\n"
                   "BC=sources/rtl\r\n"
                   "CA=a=b;c\n",
                   a),
            std::vector<std::string>{});
  // "Custom" reads as 2, "MIXED" as 2, and the lowercase drive "d:" becomes 'D'.
  EXPECT_EQ(a.InstallType, 2);
  EXPECT_EQ(a.Drive, 'D');
  EXPECT_EQ(a.NameCase, 2);
  EXPECT_EQ(a.BaseDir, "/opt/orvane 21");
  EXPECT_EQ(a.UseExisting, true);
  EXPECT_EQ(a.CreateDir, false);
  EXPECT_EQ(a.AllowLowSpace, true);
  EXPECT_EQ(a.Overwrite, false);
  // Components are kept in file order, with their identifiers as written.
  ASSERT_EQ(a.Components.size(), 2u);
  EXPECT_EQ(a.Components[0].Id, "AIA");
  EXPECT_TRUE(a.Components[0].On);
  EXPECT_FALSE(a.Components[1].On);
  ASSERT_NE(a.Param("BC"), nullptr);
  EXPECT_EQ(*a.Param("BC"), "sources/rtl");
  EXPECT_EQ(*a.Param("CA"), "a=b;c") << "only the first '=' separates";
  EXPECT_EQ(a.Param("bc"), nullptr) << "identifiers keep their case";

  tAnswers empty;
  EXPECT_EQ(Faults("", empty), std::vector<std::string>{});
  // Every answer starts unset, and an empty file sets none of them.
  EXPECT_FALSE(empty.InstallType || empty.BaseDir || empty.UseExisting) << "an empty file leaves every answer open";
}

TEST(AnswerFile, EveryFaultNamesKeyValueAndReason) {
  struct tCase {
    std::string text;
    std::vector<std::string> faults;
  };
  // "/" plus 81 characters makes an 82-character value, which is over the 80 limit.
  const std::string long81(81, 'x');
  std::vector<tCase> cases = {
      {"[Install]\nColour=red\n",
       {"Colour=red: unknown key; [Install] takes Type, Drive, NameCase, BaseDir, UseExisting, CreateDir, "
        "AllowLowSpace and Overwrite"}},
      {"[Install]\nTyp=free\n", {"Typ=free: unknown key; [Install] takes Type, Drive, NameCase, BaseDir, UseExisting, "
                                 "CreateDir, AllowLowSpace and Overwrite"}},
      {"[Install]\nType=all\n", {"Type=all: must be everything, free or custom"}},
      {"[Install]\nType=2\n", {"Type=2: must be everything, free or custom"}},
      {"[Install]\nNameCase=title\n", {"NameCase=title: must be lower, upper or mixed"}},
      {"[Install]\nDrive=CD\n", {"Drive=CD: must be a drive letter"}},
      {"[Install]\nDrive=3\n", {"Drive=3: must be a drive letter"}},
      {"[Install]\nUseExisting=maybe\n", {"UseExisting=maybe: must be yes or no"}},
      {"[Install]\nOverwrite=\n", {"Overwrite=: must be yes or no"}},
      {"[Install]\nType=free\ntype=custom\n", {"type=custom: given twice"}},
      {"[Install]\nBaseDir=/" + long81 + "\n", {"BaseDir=/" + long81 + ": longer than 80 characters"}},
      {"Type=free\n", {"Type=free: outside any section; put it under [Install], [Components] or [Parameters]"}},
      {"[Instal]\nType=free\n[Install]\nType=all\n",
       {"[Instal]: unknown section; the sections are [Install], [Components] and [Parameters]",
        "Type=all: must be everything, free or custom"}},
      {"[Install\nType=free\n", {"line '[Install': a section header ends with ']'"}},
      {"[Install]\nTypefree\n", {"line 'Typefree': not of the form key=value"}},
      {"[Components]\nAIA=on\n", {"[Components] AIA=on: must be yes or no"}},
      {"[Components]\nAIA=yes\nAIA=no\n", {"[Components] AIA=no: given twice"}},
      {"[Components]\n=yes\n", {"[Components] =yes: an identifier is missing"}},
      {"[Parameters]\nCA=" + long81 + "\n", {"[Parameters] CA=" + long81 + ": longer than 80 characters"}},
      {"[Install]\nBaseDir=/a\x1b[2Jb\n", {}},  // a strange name is the checks' to refuse
      {"[Install]\nTy\x07pe=free\n", {"Ty^Gpe=free: unknown key; [Install] takes Type, Drive, NameCase, BaseDir, "
                                      "UseExisting, CreateDir, AllowLowSpace and Overwrite"}},
  };
  // In the "[Instal]" case, the key under the unknown section produces no fault of its own. In the
  // "type=custom" case, a key counts as given twice even when its case differs. A control byte in
  // a key shows in caret form (^G) in the fault.
  for (const auto& c : cases) EXPECT_EQ(Faults(c.text), c.faults) << c.text;
}

TEST(AnswerFile, AMissingFileIsAFault) {
  tTempDir tmp;
  tAnswers a;
  EXPECT_EQ(ReadAnswerFile(tmp / "nothing.ini", a),
            std::vector<std::string>{"cannot open the answer file: No such file or directory"});
}

TEST(AnswerFile, WrittenAnswersReadBackTheSame) {
  tTempDir tmp;
  WriteFile(tmp / "install.dat",
            "PRODUCT=Orvane v2.1\n[A]@P@Compiler\n[A1]D@P@Binaries@1@@bin\n[C]C@P@Manuals@1@|docs.lst@doc@Manual "
            "sources\n");
  auto root = ReadInstallDat(tmp / "install.dat");
  tAnswers a;
  // Type 2 is written as "custom" and NameCase 1 as "upper". Answers left unset, such as
  // UseExisting, are not written at all.
  a.InstallType = 2;
  a.Drive = 'D';
  a.NameCase = 1;
  a.BaseDir = "/opt/orvane21";
  a.CreateDir = true;
  a.Components = {{"A1", true}, {"C", false}};
  a.Params = {{"C", "docsrc"}};
  std::string error;
  ASSERT_TRUE(WriteAnswerFile(tmp / "rec.ini", a, *root, error)) << error;
  // Each component and parameter line comes after a comment holding that item's name from the
  // tree.
  EXPECT_EQ(ReadFile(tmp / "rec.ini"),
            "; Answers for the Orvane v2.1 Build 279 installer.\n"
            "; Repeat the installation with: install --answers FILE\n"
            "\n"
            "[Install]\n"
            "Type=custom\n"
            "Drive=D\n"
            "NameCase=upper\n"
            "BaseDir=/opt/orvane21\n"
            "CreateDir=yes\n"
            "\n"
            "[Components]\n"
            "; Binaries\n"
            "A1=yes\n"
            "; Manuals\n"
            "C=no\n"
            "\n"
            "[Parameters]\n"
            "; Manuals\n"
            "C=docsrc\n");
  tAnswers b;
  EXPECT_EQ(ReadAnswerFile(tmp / "rec.ini", b), std::vector<std::string>{});
  // The answers are compared through their written lines, which covers every field the writer
  // emits.
  EXPECT_EQ(AnswerFileLines(b, *root), AnswerFileLines(a, *root));
}
