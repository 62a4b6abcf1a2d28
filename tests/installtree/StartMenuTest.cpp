/*
 * Runs installations that create Start Menu shortcuts under an emulated Win32 personality and
 * checks the shown lines: the folder lookup, the result for each shortcut, and how a missing
 * library or a folder that cannot be made is reported. The fixture sets INSTALL32_STARTMENU in
 * SetUp and, in TearDown, unloads the library, removes the variable and drops the personality.
 * ReadWin32 writes install.dat, enters the personality with drive C mapped to Tmp/c, and sets the
 * base directory QX21 on drive C.
 */
#include <gtest/gtest.h>

#include "installtree/RunTestSupport.h"
#include "platform/ShortcutLibrary.h"

namespace fs = testutil::fs;

namespace {

const std::string kLibraryDir = INSTALLER_BINARY_DIR "/tools/lnkhelp";

// A Win32 installation into C:\QX21 of an emulated C: drive, with or without the shortcut
// library.
class StartMenu : public tRunFixture {
 protected:
  void SetUp() override {
    tRunFixture::SetUp();
    ::setenv("INSTALL32_STARTMENU", "C:\\Users\\tester\\Start Menu", 1);
    fs::create_directories(Tmp.Path / "c");
  }
  void TearDown() override {
    UnloadShortcutLibrary();
    ::unsetenv("INSTALL32_STARTMENU");
    // The personality is dropped before the base fixture tears down.
    Win32.reset();
    tRunFixture::TearDown();
  }
  void ReadWin32(const std::string& installDat) {
    testutil::WriteFile(Tmp / "install.dat", installDat);
    // emplace keeps the personality active past ReadWin32's own scope, until TearDown resets it.
    Win32.emplace(psWin32, "C=" + (Tmp / "c"));
    Root = ReadInstallDat("install.dat");
    Root->SetParamValue("QX21");
    Root->Drive = 'C';
  }
  std::optional<testutil::tPersonalityScope> Win32;
};

const char* kTwoShortcuts = "[A]@P@G\n[AA]D@P@bin@0@@BIN\n[AB]S@P@Orvane Compiler@0@BIN\\QX.EXE@\n"
                            "[AC]S@P@Help@0@DOC\\HELP.TXT@\n";

}  // namespace

TEST_F(StartMenu, TheFirstShortcutFindsTheFolderAndLaterOnesReuseIt) {
  if (!fs::exists(kLibraryDir + "/lnkhelp.dll")) GTEST_SKIP() << "lnkhelp.dll has not been built";
  ReadWin32(kTwoShortcuts);
  ASSERT_TRUE(LoadShortcutLibrary(kLibraryDir));
  EXPECT_EQ(RunInstall(), "");
  std::vector<std::string> lines = Shown();
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[3], "Getting Start Menu - C:\\Users\\tester\\Start Menu");
  EXPECT_EQ(lines[4], "Create icon: Orvane Compiler OK");
  EXPECT_EQ(lines[5], "Create icon: Help OK");
  fs::path folder = Tmp.Path / "c/Users/tester/Start Menu/Programs/Orvane v2.1";
  EXPECT_TRUE(fs::is_regular_file(folder / "Orvane Compiler.Lnk"));
  EXPECT_TRUE(fs::is_regular_file(folder / "Help.Lnk"));
  // A second run looks for the Start Menu again.
  Collector.Log = tLogLines();
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(Shown()[3], "Getting Start Menu - C:\\Users\\tester\\Start Menu");
}

TEST_F(StartMenu, WithoutTheLibraryEveryShortcutReportsThatNothingWasFound) {
  ReadWin32(kTwoShortcuts);
  EXPECT_EQ(RunInstall(), "");
  std::vector<std::string> lines = Shown();
  ASSERT_GE(lines.size(), 5u);
  // Without the library the lookup is tried again for each shortcut, and each attempt reports the
  // same line; the empty entry that follows shows nothing more was written.
  EXPECT_EQ(lines[3], "Getting Start Menu - Cannot locate.  Items not created.");
  EXPECT_EQ(lines[4], "Getting Start Menu - Cannot locate.  Items not created.");
  EXPECT_EQ(lines[5], "");
}

TEST_F(StartMenu, AFolderThatCannotBeMadeIsReportedOnce) {
  if (!fs::exists(kLibraryDir + "/lnkhelp.dll")) GTEST_SKIP() << "lnkhelp.dll has not been built";
  ReadWin32(kTwoShortcuts);
  ASSERT_TRUE(LoadShortcutLibrary(kLibraryDir));
  // Files where both program folders would go.
  testutil::WriteFile(Tmp / "c/Users/tester/Start Menu/Programs", "x");
  // Plain files block both Programs and the fallback Orvane v2.1 directly under Start Menu, so
  // neither folder can be made.
  testutil::WriteFile(Tmp / "c/Users/tester/Start Menu/Orvane v2.1", "x");
  EXPECT_EQ(RunInstall(), "");
  std::vector<std::string> lines = Shown();
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[3], "Getting Start Menu - C:\\Users\\tester\\Start Menu");
  EXPECT_EQ(lines[4], "Error creating dir C:\\Users\\tester\\Start Menu\\Orvane v2.1");
  EXPECT_EQ(lines[5].rfind("Error: ", 0), 0u) << lines[5];
  EXPECT_NE(lines[5].find(" - Start menu items not created"), std::string::npos) << lines[5];
  EXPECT_EQ(lines[6], "") << "the later shortcut stops silently";
}

TEST_F(StartMenu, LinuxHasNoStartMenu) {
  // Read, without the Win32 personality, leaves the shortcut actions silent, so only the header
  // and the summary appear.
  Read(kTwoShortcuts);
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(Shown(), Join(Header(), Summary()));
}
