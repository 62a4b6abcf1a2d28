/*
 * Runs the patch action against the built patchd.exe, and skips every test when it has not been
 * built. The fixture's SetUp copies the tool into Tmp and writes the source greet.c and the list
 * pkg.TXT. Package writes pkg.rar holding the named update files, and Line builds the install.dat
 * text with the source directory and the update names. Select marks the node so RunInstall
 * processes it, and the tests then check greet.c, the update files left in Target/src, the log,
 * FileList and the INI file.
 */
#include <gtest/gtest.h>

#include "RarWriter.h"
#include "installtree/InstDataPatch.h"
#include "installtree/RunTestSupport.h"

using testutil::ReadFile;
using testutil::WriteFile;
namespace fs = testutil::fs;

namespace {

// INSTALLER_BINARY_DIR is supplied by the build, so the path points at the tool built alongside
// the tests.
const std::string kBuiltTool = INSTALLER_BINARY_DIR "/tools/patchd/patchd.exe";

// A diff that turns "hello" into "hello, world" in src/greet.c.
const std::string kGoodUpdate =
    "--- a/greet.c\n+++ b/greet.c\n@@ -1,2 +1,2 @@\n int x;\n-char* s = \"hello\";\n+char* s = \"hello, world\";\n";
// This update expects "goodbye", which greet.c never holds, so it cannot apply.
const std::string kOtherUpdate =
    "--- a/greet.c\n+++ b/greet.c\n@@ -1,2 +1,2 @@\n int x;\n-char* s = \"goodbye\";\n+char* s = \"bye\";\n";

// An update package for src/: its list copies greet.c there from the source directory, its
// archive brings the update files.
class PatchAction : public tRunFixture {
 protected:
  void SetUp() override {
    tRunFixture::SetUp();
    if (!fs::exists(kBuiltTool)) GTEST_SKIP() << "patchd.exe has not been built";
    fs::copy_file(kBuiltTool, Tmp.Path / "patchd.exe");
    WriteFile(Tmp / "source/greet.c", "int x;\nchar* s = \"hello\";\n");
    WriteFile(Tmp / "pkg.TXT", ".@greet.c\n");
  }
  void Package(const std::vector<std::pair<std::string, std::string>>& updates) {
    tRarArchiveLayout layout;
    for (const auto& [name, text] : updates) {
      tRarEntryLayout e;
      e.Name = name;
      e.Data = text;
      layout.Entries.push_back(e);
    }
    std::string error;
    ASSERT_TRUE(WriteRarArchive(Tmp / "pkg.rar", layout, &error)) << error;
  }
  // Update names follow the source directory, separated by '@'. A valueKey replaces the source
  // directory field; the form "/nowhere#P1" reads it from key P1 of [Patches] in qx.ini.
  std::string Line(const std::string& updates, const std::string& valueKey = "") {
    return "INSTALLINI=qx.ini\n[A]@P@G\n[AB]P@P@Greeting fix@1@pkg.rar@src@Sources?@" +
           (valueKey.empty() ? Tmp / "source" : valueKey) + "@" + updates + "\n";
  }
  void Select() { testutil::Node(*Root, "AB")->SetState(ssYes); }
  std::vector<std::string> After(std::size_t from) const {
    std::vector<std::string> lines = Shown();
    return std::vector<std::string>(lines.begin() + std::ptrdiff_t(from), lines.end());
  }
};

}  // namespace

// greet.c is copied into Target/src and the archive unpacked there. FIX1.UPD then matches the
// entry fix1.upd, applies, and is deleted. The FileList holds the copy, the unpacked file and the
// update, and the current directory is the same after the run as before it.
TEST_F(PatchAction, AnUpdateThatAppliesIsLoggedAndItsFileDeleted) {
  Package({{"fix1.upd", kGoodUpdate}});
  Read(Line("FIX1.UPD"));
  Select();
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(ReadFile(Target + "/src/greet.c"), "int x;\nchar* s = \"hello, world\";\n");
  EXPECT_FALSE(fs::exists(Target + "/src/fix1.upd"));
  std::vector<std::string> lines = Shown();
  EXPECT_EQ(lines[3], "UnRARing 'pkg.rar'... OK");
  EXPECT_EQ(lines[4], "+ Applying update file FIX1.UPD in " + Target + "/src");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Update Complete!"), lines.end());
  EXPECT_EQ(FileList(), ListFile({"[Cpy Greeting fix]", " Cpy " + Target + "/src/greet.c", "[Pat pkg.rar]",
                                  " Unp " + Target + "/src/fix1.upd", " Upd FIX1.UPD"}));
  EXPECT_EQ(fs::current_path(), Tmp.Path) << "the current directory is restored";
}

// greet.c has been changed, so the update does not apply. The file and fix1.upd both stay, and the
// refused file and the package name are listed in the summary.
TEST_F(PatchAction, ARefusedUpdateKeepsItsFilesAndIsSummarised) {
  WriteFile(Tmp / "source/greet.c", "int x;\nchar* s = \"changed by the user\";\n");
  Package({{"fix1.upd", kGoodUpdate}});
  Read(Line("fix1.upd"));
  Select();
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(ReadFile(Target + "/src/greet.c"), "int x;\nchar* s = \"changed by the user\";\n");
  EXPECT_TRUE(fs::exists(Target + "/src/fix1.upd"));
  std::vector<std::string> lines = Shown();
  auto refused = std::find(lines.begin(), lines.end(), "Unable to Update the following files:");
  ASSERT_NE(refused, lines.end());
  EXPECT_EQ(*(refused + 1), "greet.c");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Update failed, *.upd files not deleted to allow for manual update."),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), " - Greeting fix"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "1 source code upgrades were not applied successfully,"), lines.end());
}

// a.upd fails and b.upd then applies. Only the last result counts, so both update files are
// deleted and the package is not listed as failed.
TEST_F(PatchAction, TheLastVerdictCounts) {
  Package({{"a.upd", kOtherUpdate}, {"b.upd", kGoodUpdate}});
  Read(Line("a.upd@b.upd"));
  Select();
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(ReadFile(Target + "/src/greet.c"), "int x;\nchar* s = \"hello, world\";\n");
  EXPECT_FALSE(fs::exists(Target + "/src/a.upd")) << "both update files go after a late success";
  EXPECT_FALSE(fs::exists(Target + "/src/b.upd"));
  std::vector<std::string> lines = Shown();
  EXPECT_EQ(std::find(lines.begin(), lines.end(), " - Greeting fix"), lines.end());
}

// Links named like the runner's capture files point outside Target, one to an existing file and
// one dangling. The run replaces them instead of writing through them, then removes its files.
// symlink_status checks the link itself, so a leftover dangling link would still count as present.
TEST_F(PatchAction, ALinkPlantedAtACaptureFileIsReplacedNotWrittenThrough) {
  WriteFile(Tmp / "outside/keep.txt", "keep\n");
  fs::create_directories(Target + "/src");
  fs::create_symlink(Tmp.Path / "outside/keep.txt", Target + "/src/qxTemp.Out");
  fs::create_symlink(Tmp.Path / "outside/made.txt", Target + "/src/qxTemp.Err");  // dangling
  Package({{"fix1.upd", kGoodUpdate}});
  Read(Line("fix1.upd"));
  Select();
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(ReadFile(Tmp / "outside/keep.txt"), "keep\n");
  EXPECT_FALSE(fs::exists(Tmp.Path / "outside/made.txt"));
  EXPECT_EQ(ReadFile(Target + "/src/greet.c"), "int x;\nchar* s = \"hello, world\";\n") << "the update still applies";
  EXPECT_FALSE(fs::exists(fs::symlink_status(Target + "/src/qxTemp.Out"))) << "the runner's files are gone again";
}

// Without the tool, the start fails with ENOENT in the message and the package is listed as
// failed. The current directory is still restored.
TEST_F(PatchAction, AMissingToolFailsThePackage) {
  fs::remove(Tmp.Path / "patchd.exe");
  Package({{"fix1.upd", kGoodUpdate}});
  Read(Line("fix1.upd"));
  Select();
  EXPECT_EQ(RunInstall(), "");
  std::vector<std::string> lines = Shown();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Error " + std::to_string(ENOENT) + " starting patchd.exe."),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), " - Greeting fix"), lines.end());
  EXPECT_EQ(fs::current_path(), Tmp.Path);
}

// The source directory comes from P1 in qx.ini. After the value is changed and the run succeeds,
// the new directory is written back to P1.
TEST_F(PatchAction, TheSourceDirectoryIsRememberedInTheIniFile) {
  WriteFile(Tmp / "qx.ini", "[Patches]\nP1=" + (Tmp / "source") + "\n");
  Package({{"fix1.upd", kGoodUpdate}});
  Read(Line("fix1.upd", "/nowhere#P1"));
  auto* patch = static_cast<tInstDataPatch*>(testutil::Node(*Root, "AB"));
  EXPECT_EQ(patch->Value, Tmp / "source") << "read from the INI file";
  WriteFile(Tmp / "elsewhere/greet.c", "int x;\nchar* s = \"hello\";\n");
  patch->SetParamValue(Tmp / "elsewhere");
  Select();
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(ReadFile(Tmp / "qx.ini"), "[Patches]\nP1=" + (Tmp / "elsewhere") + "\n");
}

// An archive that cannot be extracted fails the package before anything is written to qx.ini, so
// P1 keeps the old directory.
TEST_F(PatchAction, AFailedExtractionWritesNothingToTheIniFile) {
  WriteFile(Tmp / "qx.ini", "[Patches]\nP1=" + (Tmp / "source") + "\n");
  WriteFile(Tmp / "pkg.rar", "not an archive");
  Read(Line("fix1.upd", "/nowhere#P1"));
  testutil::Node(*Root, "AB")->SetParamValue(Tmp / "source2");
  WriteFile(Tmp / "source2/greet.c", "x");
  Select();
  EXPECT_EQ(RunInstall(), "");
  std::vector<std::string> lines = Shown();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Error unRARing 'pkg.rar'."), lines.end());
  EXPECT_EQ(ReadFile(Tmp / "qx.ini"), "[Patches]\nP1=" + (Tmp / "source") + "\n");
  EXPECT_NE(std::find(lines.begin(), lines.end(), " - Greeting fix"), lines.end());
}
