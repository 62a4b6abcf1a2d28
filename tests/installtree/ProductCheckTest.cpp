/*
 * Tests the product check, which reads install.dat and the archives, list files and source files
 * it names, and prints one "install.dat:<line>: ..." finding per fault, returning 0 with a closing
 * count line when nothing is found and 1 otherwise. The fixture copies the built sample product
 * into a scratch directory, makes it the current directory, and edits install.dat by locating
 * lines through the text they begin with. The parameterized suite plants one fault per case: each
 * Plant lambda edits the copy and returns its expected findings, with line numbers computed after
 * the edit. Other tests check the clean product, the tolerance on declared sizes and a missing
 * install.dat.
 */
#include "installtree/ProductCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>

#include "RarWriter.h"
#include "installtree/SampleProductSupport.h"
#include "testutil/TestUtil.h"

using testutil::ReadFile;
using testutil::WriteFile;
namespace fs = testutil::fs;

namespace {

// The sample product in a scratch directory, which is the current directory while the test
// runs, and install.dat edited line by line.
class ProductCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp skips the test body; Cd is made only once the copy exists, so relative
    // names in the product resolve inside Tmp.
    if (!sampleproduct::CopyTo(Tmp.Path)) GTEST_SKIP() << "the sample product is not built";
    Cd.emplace(Tmp.Path);
  }
  // Cd is optional so it can be emplaced after the copy and destroyed explicitly here.
  void TearDown() override { Cd.reset(); }

  // The check's exit status and output.
  int Check(std::string& output) {
    std::ostringstream out;
    // The check writes its whole report to the stream and answers its exit status.
    int status = RunProductCheck(out);
    output = out.str();
    return status;
  }
  // The lines of the output that are findings (no notes, not the closing line).
  static std::vector<std::string> Faults(const std::string& output) {
    std::vector<std::string> faults;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("install.dat", 0) == 0 && line.find(": note: ") == std::string::npos) faults.push_back(line);
    return faults;
  }

  std::vector<std::string> DatLines() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(Tmp / "install.dat"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void SetDatLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    WriteFile(Tmp / "install.dat", text);
  }
  // Number of the first line of install.dat that begins with `start`.
  int LineOf(const std::string& start) const {
    auto lines = DatLines();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(start, 0) == 0) return int(i) + 1;
    // No match records a failure and gives 0.
    ADD_FAILURE() << "no line begins with " << start;
    return 0;
  }
  // The finding as printed for line `start`.
  std::string At(const std::string& start, const std::string& text) const {
    return "install.dat:" + std::to_string(LineOf(start)) + ": " + text;
  }
  // Replaces the line that begins with `start`; an empty text removes it.
  void Replace(const std::string& start, const std::string& text) {
    auto lines = DatLines();
    // LineOf is 1-based, so subtracting one gives the index.
    auto at = lines.begin() + (LineOf(start) - 1);
    if (text.empty())
      lines.erase(at);
    else
      *at = text;
    SetDatLines(lines);
  }
  // Puts `text` after the line that begins with `start`.
  void InsertAfter(const std::string& start, const std::string& text) {
    auto lines = DatLines();
    lines.insert(lines.begin() + LineOf(start), text);
    SetDatLines(lines);
  }
  // Replaces the first `from` in the file by `to`.
  void Edit(const std::string& file, const std::string& from, const std::string& to) {
    std::string text = ReadFile(Tmp / file);
    std::size_t at = text.find(from);
    // ASSERT returns from this void helper when `from` is absent, leaving the file untouched.
    ASSERT_NE(at, std::string::npos) << from << " in " << file;
    WriteFile(Tmp / file, text.replace(at, from.size(), to));
  }
  // fs::remove returns false when nothing was removed, so this also checks the file existed.
  void Remove(const std::string& file) { ASSERT_TRUE(fs::remove(Tmp.Path / file)) << file; }

  testutil::tTempDir Tmp;
  std::optional<testutil::tChangeDir> Cd;
};

TEST_F(ProductCheckTest, TheSampleProductIsCleanUnderBothPersonalities) {
  // The same output is required under both personalities, with drive C mapped to Tmp/c and D to
  // Tmp itself; the one note is for docs.lst, whose directory the user names at install time.
  for (tPersonality p : {psLinux, psWin32}) {
    testutil::tPersonalityScope scope(p, "C=" + (Tmp / "c") + ";D=" + Tmp.Path.string());
    std::string output;
    EXPECT_EQ(Check(output), 0) << output;
    EXPECT_EQ(output, At("[CA]", "note: the files of 'docs.lst' are not looked for: the user names their directory at "
                                 "install time\n") +
                          "Checked 5 archives, 2 list files and 2 source files: no findings.\n")
        << testutil::Name(p);
  }
}

// One planted fault: what it changes in the product, and the findings it must bring (each
// with its line of install.dat, found after the change).
class PlantedFault;
// Name becomes the test's name; Plant makes the change and returns the findings expected.
struct tPlanted {
  const char* Name;
  std::function<std::vector<std::string>(PlantedFault&)> Plant;
};
// Lets gtest print a case by its name in messages.
void PrintTo(const tPlanted& planted, std::ostream* os) { *os << planted.Name; }

// The using-declarations make the fixture's protected helpers public, so the free lambdas in
// kPlanted can call them through the reference they get.
class PlantedFault : public ProductCheckTest, public ::testing::WithParamInterface<tPlanted> {
 public:
  using ProductCheckTest::At;
  using ProductCheckTest::Edit;
  using ProductCheckTest::InsertAfter;
  using ProductCheckTest::LineOf;
  using ProductCheckTest::Remove;
  using ProductCheckTest::Replace;
  std::string Path(const std::string& name) const { return Tmp / name; }
};

// A byte of the stored file `content` changed inside the archive.
void DamageStoredData(PlantedFault& t, const std::string& archive, const std::string& content) {
  std::string bytes = ReadFile(t.Path(archive));
  std::size_t at = bytes.find(content);
  ASSERT_NE(at, std::string::npos) << "the file is stored in " << archive;
  bytes[at] ^= 0x20;
  WriteFile(t.Path(archive), bytes);
}

// The payload files in the source tree, read to find a file's bytes inside an archive.
const std::string kPayload = INSTALLER_SOURCE_DIR "/demo/payload/";

// Every Replace, InsertAfter or Edit in a case runs before its At calls, so the expected line
// numbers are those of the edited file.
const tPlanted kPlanted[] = {
    // What the installer's reader refuses, with its own messages.
    {"KindLetter",
     [](PlantedFault& t) {
       // Only the kind letter changes; the reader's message quotes the whole line.
       t.Replace("[AB]", "[AB]X@M@Compiler programs@16@compiler.rar@");
       return std::vector<std::string>{
           t.At("[AB]", "invalid line in install.dat: '[AB]X@M@Compiler programs@16@compiler.rar@'")};
     }},
    {"StateLetter",
     [](PlantedFault& t) {
       // Only the selection state changes; the reader names the reason in parentheses.
       t.Replace("[AIA]", "[AIA]U@Y@Example programs@8@examples.rar@EXAMPLES");
       return std::vector<std::string>{t.At(
           "[AIA]", "invalid line in install.dat: '[AIA]U@Y@Example programs@8@examples.rar@EXAMPLES'(Invalid selection state)")};
     }},
    {"NoParent",
     [](PlantedFault& t) {
       // No [Z] group line exists, so [ZA] has no parent.
       t.InsertAfter("[HA]", "[ZA]D@P@Stray directory@0@@STRAY");
       return std::vector<std::string>{t.At("[ZA]", "invalid child item [Z]")};
     }},
    {"LongLine",
     [](PlantedFault& t) {
       // "; " plus 300 characters makes a 302-character line; At finds it by its first characters.
       t.InsertAfter("[HA]", "; " + std::string(300, 'x'));
       return std::vector<std::string>{
           t.At("; xxx", "the line is longer than 255 characters: the installer reads only the first 255")};
     }},
    {"DuplicateIdentifier",
     [](PlantedFault& t) {
       t.InsertAfter("[HA]", "[HA]D@H@Second temporary directory@0@@TMP2");
       // LineOf finds the original [HA], which comes first; the finding goes on the inserted line
       // and cites the original's number.
       int first = t.LineOf("[HA]");
       return std::vector<std::string>{t.At("[HA]D@H@Second", "identifier [HA] is used again (first on line " +
                                                                  std::to_string(first) +
                                                                  "): the installer installs only one of them")};
     }},
    // Archives: missing, damaged data, a broken block walk, a name that climbs out.
    {"MissingArchive",
     [](PlantedFault& t) {
       // Without rtl.rar only line [BA] is dropped.
       t.Remove("rtl.rar");
       return std::vector<std::string>{t.At("[BA]", "'rtl.rar' not found: the installer leaves this line out")};
     }},
    {"MissingMandatoryArchive",
     [](PlantedFault& t) {
       // Without compiler.rar the group of [AB] goes, and the check also reports first, without a
       // line number, that nothing is left to install.
       t.Remove("compiler.rar");
       return std::vector<std::string>{"install.dat: Nothing to install.",
                                       t.At("[AB]", "'compiler.rar' not found: the installer leaves this line's group out")};
     }},
    {"DamagedData",
     [](PlantedFault& t) {
       // hello.qx's bytes come from the payload; the finding names the entry upper-cased, as
       // stored.
       DamageStoredData(t, "examples.rar", ReadFile(kPayload + "examples/hello.qx"));
       return std::vector<std::string>{t.At("[AIA]", "'examples.rar': 'HELLO.QX': CRC mismatch: the data is damaged")};
     }},
    {"TruncatedArchive",
     [](PlantedFault& t) {
       std::string bytes = ReadFile(t.Path("rtlsrc.rar"));
       // Cuts the last 20 bytes so the block walk runs past the end.
       WriteFile(t.Path("rtlsrc.rar"), bytes.substr(0, bytes.size() - 20));
       return std::vector<std::string>{
           t.At("[BB]", "'rtlsrc.rar': block at offset 20 runs past the end of the archive")};
     }},
    {"EntryNameClimbsOut",
     [](PlantedFault& t) {
       tRarArchiveLayout layout;
       // A fresh rtl.rar with three 20-byte entries, the third named with a parent step and a
       // backslash; the finding shows that name upper-cased with a slash.
       for (const char* name : {"core.lib", "math.lib", "..\\evil.lib"}) {
         tRarEntryLayout e;
         e.Name = name;
         e.Data = "20 bytes of library.";
         layout.Entries.push_back(e);
       }
       // The old archive must exist and is removed before the new one is written.
       t.Remove("rtl.rar");
       std::string error;
       EXPECT_TRUE(WriteRarArchive(t.Path("rtl.rar"), layout, &error)) << error;
       return std::vector<std::string>{t.At("[BA]", "'rtl.rar': '../EVIL.LIB': name leaves the destination")};
     }},
    // List files, source files and the single file of a copy.
    {"MissingListFile",
     [](PlantedFault& t) {
       t.Remove("docs.lst");
       // The reader's own open error is reported at the [CA] line.
       return std::vector<std::string>{t.At("[CA]", "Could not open input file 'docs.lst'.")};
     }},
    {"ListLineClimbsOut",
     [](PlantedFault& t) {
       // The fifth list line's directory becomes "..", reported with the list name and line
       // number.
       t.Edit("docs.lst", "guide@guide/tour.txt", "..@guide/tour.txt");
       return std::vector<std::string>{t.At("[CA]", "docs.lst line 5: Path '..' leaves the installation directory.")};
     }},
    {"ListLineWithoutFile",
     [](PlantedFault& t) {
       // The third list line loses its file name.
       t.Edit("docs.lst", ".@library.txt", " ; the library manual");
       return std::vector<std::string>{t.At("[CA]", "docs.lst line 3: no file to copy")};
     }},
    {"MissingSourceFiles",
     [](PlantedFault& t) {
       t.Remove("sources/rtl/core.c");
       t.Edit("upd211.TXT", ".@core.c", ".@core.c\n.@core.h");
       return std::vector<std::string>{t.At("[BC]", "upd211.TXT line 2: File 'sources/rtl/core.c' does not exist."),
                                       t.At("[BC]", "upd211.TXT line 3: File 'sources/rtl/core.h' does not exist.")};
     }},
    {"MissingSingleFile",
     [](PlantedFault& t) {
       // The single file of a copy is missing.
       t.Remove("notes.txt");
       return std::vector<std::string>{t.At("[AIB]", "'notes.txt' not found.")};
     }},
    // Declared sizes.
    {"SizeOff",
     [](PlantedFault& t) {
       // 40 bytes in 2 files: 0 whole KiB exact, and each file rounded up to 4 KiB gives 8, so 0
       // to 8 KiB is accepted and 2048 is not.
       t.Replace("[BA]", "[BA]U@W@Runtime library@2048@rtl.rar@LIB");
       return std::vector<std::string>{
           t.At("[BA]", "size 2048 KiB, but its 2 files take 40 bytes: 0 to 8 KiB expected")};
     }},
    {"SizeNotANumber",
     [](PlantedFault& t) {
       // A size with a unit letter is not a whole number.
       t.Replace("[BA]", "[BA]U@W@Runtime library@8k@rtl.rar@LIB");
       return std::vector<std::string>{t.At("[BA]", "size '8k' is not a whole number of KiB: the installer counts 0 KiB")};
     }},
    {"SizeOnADirectory",
     [](PlantedFault& t) {
       // A directory line puts no files on the drive, yet declares 100 KiB.
       t.Replace("[HA]", "[HA]D@H@Temporary directory@100@@TMP");
       return std::vector<std::string>{
           t.At("[HA]", "size 100 KiB, but the line puts no files on the drive: 0 to 4 KiB expected")};
     }},
    // Names the installer would refuse at install time.
    {"ParentInDestination",
     [](PlantedFault& t) {
       // The message lower-cases the destination and turns backslashes into slashes, as in the
       // next two cases.
       t.Replace("[AIA]", "[AIA]U@P@Example programs@8@examples.rar@..\\EXAMPLES");
       return std::vector<std::string>{t.At("[AIA]", "Path '../examples' leaves the installation directory.")};
     }},
    {"AbsoluteDestination",
     [](PlantedFault& t) {
       t.Replace("[HA]", "[HA]D@H@Temporary directory@0@@\\TMP");
       return std::vector<std::string>{t.At("[HA]", "Path '/tmp' leaves the installation directory.")};
     }},
    {"DriveInDestination",
     [](PlantedFault& t) {
       t.Replace("[HA]", "[HA]D@H@Temporary directory@0@@C:\\TMP");
       return std::vector<std::string>{t.At("[HA]", "Path 'c:/tmp' leaves the installation directory.")};
     }},
    {"ControlCharacterInDestination",
     [](PlantedFault& t) {
       // The escape byte appears as ^[ in the message and the name is lower-cased.
       t.Replace("[HA]", "[HA]D@H@Temporary directory@0@@T\x1b[2JMP");
       return std::vector<std::string>{t.At("[HA]", "Path 't^[[2jmp' holds a control character.")};
     }},
    {"ListFileOutside",
     [](PlantedFault& t) {
       // A list file must stay in the installer's directory.
       t.Replace("[CA]", "[CA]C@U@Manuals@16@|..\\docs.lst@DOC@Documentation sources");
       return std::vector<std::string>{t.At("[CA]", "Path '../docs.lst' leaves the installer's directory.")};
     }},
    {"BatchFileOutside",
     [](PlantedFault& t) {
       // A leading backslash makes the batch path absolute.
       t.Replace("[AF]", "[AF]B@M@Environment script@0@\\bin\\setenv.sh@");
       return std::vector<std::string>{t.At("[AF]", "Path '/bin/setenv.sh' leaves the installation directory.")};
     }},
    {"IniWithoutSection",
     [](PlantedFault& t) {
       // Without brackets no section is named.
       t.Replace("[AC]", "[AC]I@M@Compiler settings@0@bin\\orvane.cfg@Paths Root");
       return std::vector<std::string>{t.At("[AC]", "No section given.")};
     }},
    // Update packages.
    {"UpdateFileNotInPackage",
     [](PlantedFault& t) {
       // Adds fix2.upd to the files of the #UPD211 line, a name upd211.rar lacks.
       t.Edit("install.dat", "#UPD211@fix1.upd", "#UPD211@fix1.upd@fix2.upd");
       return std::vector<std::string>{t.At("[BC]", "update file 'fix2.upd' is not in 'upd211.rar'")};
     }},
    {"MissingUpdateTool",
     [](PlantedFault& t) {
       // The update tool must sit beside install.dat.
       t.Remove("patchd.exe");
       return std::vector<std::string>{
           t.At("[BC]", "the update tool 'patchd.exe' is not beside install.dat: no update package can be applied")};
     }},
    {"IniNameAfterTheUpdate",
     [](PlantedFault& t) {
       t.Replace("INSTALLINI=", "");
       // INSTALLINI= is removed and put back after [HA]; the finding on [BC] shows [BC] now comes
       // before it.
       t.InsertAfter("[HA]", "INSTALLINI=orvane.ini");
       return std::vector<std::string>{
           t.At("[BC]", "no INSTALLINI= line before this one: the installer looks up 'UPD211' in a file named '.INI'")};
     }},
    // Header lines and hints.
    {"HintForNoType",
     [](PlantedFault& t) {
       // A fourth hint goes after the third.
       t.InsertAfter("INSTALLHINT=Lets you", "INSTALLHINT=A fourth hint.");
       return std::vector<std::string>{t.At("INSTALLHINT=A fourth", "hint 4 is never shown: there are 3 install types")};
     }},
    {"TypeWithoutHint",
     [](PlantedFault& t) {
       // Removing the third hint leaves Custom selection, the third type, without one; this
       // finding has no line number.
       t.Replace("INSTALLHINT=Lets you", "");
       return std::vector<std::string>{
           "install.dat: 2 INSTALLHINT= lines for 3 install types: the type page shows no hint for Custom selection"};
     }},
    {"HintTooLong",
     [](PlantedFault& t) {
       // 150 characters against at most 144, three lines of 48.
       t.Replace("INSTALLHINT=Installs every", "INSTALLHINT=" + std::string(150, 'h'));
       return std::vector<std::string>{t.At("INSTALLHINT=hhh",
                                            "the hint for Everything has 150 characters: the type page shows at most "
                                            "144 (3 lines of 48)")};
     }},
    {"NoProductName",
     [](PlantedFault& t) {
       // Without PRODUCT= the finding has no line number; the same holds for BASEUNX= below.
       t.Replace("PRODUCT=", "");
       return std::vector<std::string>{"install.dat: no PRODUCT= line: the installer's titles show no product name"};
     }},
    {"NoBaseDirectory",
     [](PlantedFault& t) {
       t.Replace("BASEUNX=", "");
       return std::vector<std::string>{"install.dat: no BASEUNX= line: the installer proposes no base directory"};
     }},
};

TEST_P(PlantedFault, IsReportedWithItsLine) {
  // Plant runs before Check, so the expected findings hold the edited file's line numbers.
  std::vector<std::string> expected = GetParam().Plant(*this);
  std::string output;
  EXPECT_EQ(Check(output), 1) << output;
  EXPECT_EQ(Faults(output), expected) << output;
  // The closing line counts the findings, singular for one: two give "2 findings.".
  EXPECT_NE(output.find(std::to_string(expected.size()) + (expected.size() == 1 ? " finding." : " findings.")),
            std::string::npos)
      << output;
}

// Test names come from Name, so each must be unique and a valid test name.
INSTANTIATE_TEST_SUITE_P(Sample, PlantedFault, ::testing::ValuesIn(kPlanted),
                         [](const auto& info) { return std::string(info.param.Name); });

// A file of `bytes` bytes declared as `kib`: accepted from the exact size in whole KiB up to
// every file rounded up to 4 KiB.
TEST_F(ProductCheckTest, SizesAreAcceptedWithinOneRoundingStep) {
  // Traced from the cases: 5000 bytes is 4 whole KiB and 8 when rounded up to 4 KiB steps, so 4 to
  // 8 pass while 3 and 9 fail; 8193 bytes rounds up to 12, so 13 fails; 8192 bytes is exactly 8;
  // an empty file still passes at 4.
  struct tCase {
    uint64_t Bytes;
    int KiB;
    bool Accepted;
  };
  for (const auto& c : std::vector<tCase>{{0, 0, true},
                                          {0, 4, true},
                                          {0, 5, false},
                                          {5000, 3, false},
                                          {5000, 4, true},
                                          {5000, 8, true},
                                          {5000, 9, false},
                                          {8192, 8, true},
                                          {8193, 12, true},
                                          {8193, 13, false}}) {
    // Each case rewrites notes.txt and the [AIB] line on the same copy before checking.
    WriteFile(Tmp / "notes.txt", std::string(c.Bytes, 'n'));
    Replace("[AIB]", "[AIB]C@P@Notes on the examples@" + std::to_string(c.KiB) + "@notes.txt@EXAMPLES");
    std::string output;
    EXPECT_EQ(Check(output), c.Accepted ? 0 : 1) << c.Bytes << " bytes as " << c.KiB << " KiB\n" << output;
  }
}

TEST_F(ProductCheckTest, AMissingInstallDatIsAFinding) {
  // Without install.dat the finding carries the system's error text and no line number.
  Remove("install.dat");
  std::string output;
  EXPECT_EQ(Check(output), 1);
  EXPECT_EQ(Faults(output), std::vector<std::string>{"install.dat: Cannot open install.dat: No such file or directory"});
}

}  // namespace
