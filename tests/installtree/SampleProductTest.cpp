/*
 * Runs the built sample product's whole installation, once under the Linux personality and once
 * under Win32, and checks the files, configuration text, links, applied update and logs it leaves
 * behind. The fixture copies the sample product into the scratch directory in SetUp, and skips the
 * test when it has not been built. SelectEverything must run before RunInstall: it reads
 * install.dat, chooses install type 0 and fills in the parameters, leaving only the base directory
 * for each test to set. FailedLines scans the shown log for error words, so each test can require
 * that none appear.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "installtree/InstDataCopy.h"
#include "installtree/RunTestSupport.h"
#include "installtree/SampleProductSupport.h"
#include "platform/ShortcutLibrary.h"

using testutil::ReadFile;
namespace fs = testutil::fs;

namespace {

// Only the parent directory of this path is passed to LoadShortcutLibrary, so the library is
// looked up in that folder.
const fs::path kLibrary = INSTALLER_BINARY_DIR "/tools/lnkhelp/lnkhelp.dll";

// The sample product copied into a scratch directory, as the README's run command does.
class SampleProduct : public tRunFixture {
 protected:
  void SetUp() override {
    tRunFixture::SetUp();
    // CopyTo reports false when the sample product is missing, and the test is then skipped rather
    // than failed.
    if (!sampleproduct::CopyTo(Tmp.Path, Target)) GTEST_SKIP() << "the sample product is not built";
  }
  // Everything selected, documentation from the product's own directory.
  void SelectEverything() {
    Root = ReadInstallDat("install.dat");
    // Install type 0 is chosen before collecting because CollectParams lists only selected
    // parameter nodes; the three-entry assert guards the indexes used below.
    Root->SetInstallType(0);
    tParamList params;
    Root->CollectParams(params);
    ASSERT_EQ(params.size(), 3u) << "base directory, runtime sources, manuals";
    EXPECT_EQ(params[1]->GetParamPrompt(), "Directory with your runtime sources");
    EXPECT_EQ(params[1]->GetParamValue(), "sources/rtl") << "the update's default source directory";
    EXPECT_EQ(params[2]->GetParamPrompt(), "Documentation sources (the product's docsrc folder)");
    // The documentation prompt is given the relative path docsrc, and then every parameter is
    // checked with CheckParam.
    params[2]->SetParamValue("docsrc");
    for (auto* p : params) {
      // The root is skipped because its value, the base directory, is set by each test only after
      // this method returns.
      if (p == Root.get()) continue;
      EXPECT_NO_THROW(p->CheckParam()) << p->GetParamPrompt();
    }
  }
  std::vector<std::string> FailedLines() const {
    std::vector<std::string> bad;
    // The matches are substrings, so "rror" catches both "Error" and "error"; each shown line
    // containing any of these words is returned.
    for (const auto& l : Shown())
      if (l.find("rror") != std::string::npos || l.find("Failed") != std::string::npos ||
          l.find("failed") != std::string::npos || l.find("not found") != std::string::npos ||
          l.find("could not") != std::string::npos || l.find("Could not") != std::string::npos)
        bad.push_back(l);
    return bad;
  }
};

}  // namespace

TEST_F(SampleProduct, EverythingInstallsUnderLinux) {
  SelectEverything();
  Root->SetParamValue(Target);
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(FailedLines(), std::vector<std::string>{});
  const std::string t = Target;
  // The placeholders in the configuration file must be replaced with the target path, so the whole
  // expected text is built from t.
  EXPECT_EQ(ReadFile(t + "/bin/orvane.cfg"), "; Orvane compiler settings\n\n[Paths]\nroot=" + t + "\ninclude=" + t +
                                                "/include:" + t + "/lib\n\n[Target]\nsystem=1\n");
  EXPECT_NE(ReadFile(t + "/bin/setenv.sh").find("ORVANE=" + t + "\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(t + "/bin/setenv.ORG"));
  // The top-level qx is a symbolic link to bin/qx; the Win32 test expects no such link.
  EXPECT_EQ(fs::read_symlink(t + "/qx"), t + "/bin/qx");
  // The packed modes come out again: the link starts the compiler.
  EXPECT_EQ(std::system(("'" + t + "/qx' --version >/dev/null").c_str()), 0);
  // qx.cmd must not become executable while qx does, which shows that the packed permissions are
  // restored file by file.
  EXPECT_EQ(fs::status(t + "/bin/qx.cmd").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_TRUE(fs::exists(t + "/lib/core.lib"));
  EXPECT_TRUE(fs::exists(t + "/examples/hello.qx"));
  EXPECT_TRUE(fs::exists(t + "/examples/notes.txt"));
  EXPECT_TRUE(fs::exists(t + "/doc/guide/intro.txt"));
  EXPECT_TRUE(fs::is_directory(t + "/tmp"));
  EXPECT_NE(ReadFile(t + "/src/rtl/core.c").find("return 211;"), std::string::npos) << "the update was applied";
  // The update file is removed once it has been applied.
  EXPECT_FALSE(fs::exists(t + "/src/rtl/fix1.upd"));
  // The product's INI file takes the extension .INI, as on every platform.
  EXPECT_EQ(ReadFile(Tmp / "orvane.INI"), "[Patches]\nUPD211=sources/rtl\n") << "the source directory is remembered";
  EXPECT_EQ(Shown().back(), "Thank you for using Orvane!");
  // The saved log must match the shown lines one for one.
  EXPECT_EQ(SavedLog(), Shown());
}

TEST_F(SampleProduct, EverythingInstallsUnderWin32) {
  fs::create_directories(Tmp.Path / "c");
  // Drive C maps to Tmp/c and drive D to the scratch directory itself; the scope restores the
  // previous personality when the test ends.
  testutil::tPersonalityScope win(psWin32, "C=" + (Tmp / "c") + ";D=" + Tmp.Path.string());
  ::setenv("INSTALL32_STARTMENU", "C:\\Users\\tester\\Start Menu", 1);
  // A missing library is tolerated: library stays false and the Start Menu checks below are
  // skipped.
  bool library = LoadShortcutLibrary(kLibrary.parent_path().string());
  SelectEverything();
  // The base directory is given without a drive, and the files land in the lower-case orvane21
  // under the C mapping.
  Root->SetParamValue("ORVANE21");
  EXPECT_EQ(RunInstall(), "");
  // The library is unloaded and the variable removed straight after the run, so later tests start
  // without them.
  UnloadShortcutLibrary();
  ::unsetenv("INSTALL32_STARTMENU");
  EXPECT_EQ(FailedLines(), std::vector<std::string>{});
  // The base directory keeps its case on the disk only where a name is not converted: under
  // Win32 the lower-case option applies to the whole path.
  fs::path t = Tmp.Path / "c/orvane21";
  EXPECT_TRUE(fs::exists(t / "bin/qx.cmd"));
  EXPECT_TRUE(fs::exists(t / "lib/core.lib"));
  EXPECT_NE(ReadFile((t / "bin/orvane.cfg").string()).find("root=c:\\orvane21"), std::string::npos);
  EXPECT_NE(ReadFile((t / "src/rtl/core.c").string()).find("return 211;"), std::string::npos);
  EXPECT_FALSE(fs::exists(t / "qx")) << "no symbolic links under Win32";
  if (library) {
    EXPECT_TRUE(fs::exists(Tmp.Path / "c/Users/tester/Start Menu/Programs/Orvane v2.1/Orvane Compiler.Lnk"));
    EXPECT_TRUE(fs::exists(Tmp.Path / "c/Users/tester/Start Menu/Programs/Orvane v2.1/Orvane Readme.Lnk"));
  }
  EXPECT_TRUE(fs::exists(t / "qxinst.log"));
  EXPECT_TRUE(fs::exists(t / "FileList.txt"));
}
