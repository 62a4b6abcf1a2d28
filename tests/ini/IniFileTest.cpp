/*
 * Exercises tIniFile, which holds one INI file's lines at a time. ReadString and FindKey look up
 * sections and keys without regard to case; WriteString edits the held lines and sets Modified,
 * and Save writes them back through a replacement file that the platform creates beside the
 * original. Moving to another file, and destroying the object, both save a pending change first.
 * With KeepExtension false, setup.cfg is read as setup.INI, while an existing orvane.ini is used
 * as it is. Each test works in a temporary directory of its own.
 */
#include "ini/IniFile.h"

#include <gtest/gtest.h>

#include "platform/HostPlatform.h"
#include "testutil/TestUtil.h"

using testutil::ReadFile;
using testutil::tTempDir;
using testutil::WriteFile;

namespace {

// Returns the looked-up text whatever ReadString reports; no test file holds <default>, so a miss
// shows as that string.
std::string Read(tIniFile& ini, const std::string& file, const std::string& section, const std::string& key,
                 const std::string& def = "<default>") {
  std::string value;
  ini.ReadString(file, section, key, value, def);
  return value;
}

}  // namespace

TEST(IniFile, ReadingFromAMissingFileAnswersTheDefaultAndCreatesNothing) {
  tTempDir tmp;
  tIniFile ini;
  std::string value;
  // The boolean follows the text handed back: true for the default dflt and false for an empty
  // default, though the file is absent both times.
  EXPECT_TRUE(ini.ReadString(tmp / "none.ini", "S", "K", value, "dflt"));
  EXPECT_EQ(value, "dflt");
  EXPECT_FALSE(ini.ReadString(tmp / "none.ini", "S", "K", value, ""));
  // Both spellings are checked because without KeepExtension the name may become .INI; a read must
  // create neither file.
  EXPECT_FALSE(testutil::fs::exists(tmp / "none.INI"));
  EXPECT_FALSE(testutil::fs::exists(tmp / "none.ini"));
}

TEST(IniFile, LookupMatchesSectionsAndKeysWithoutRegardToCase) {
  tTempDir tmp;
  WriteFile(tmp / "a.ini", "[Paths]\nBin=C:\\X\n;Lib=commented\nnoequals\n[Other]\nBin=other\n");
  tIniFile ini;
  // Keeps the .ini name as given; without it the lookup would go to a .INI file, as the setup.cfg
  // test shows.
  ini.KeepExtension = true;
  EXPECT_EQ(Read(ini, tmp / "a.ini", "paths", "BIN"), "C:\\X");
  EXPECT_EQ(Read(ini, tmp / "a.ini", "Other", "bin"), "other");
  EXPECT_EQ(Read(ini, tmp / "a.ini", "Paths", "Lib"), "<default>") << "a comment never matches";
  EXPECT_EQ(Read(ini, tmp / "a.ini", "Paths", ";Lib"), "<default>") << "not even a key starting with ;";
  EXPECT_EQ(Read(ini, tmp / "a.ini", "Missing", "Bin"), "<default>");
  std::string v;
  // FindKey tells the two misses apart: -2 when there is no such section, -1 when the section
  // lacks the key; a hit gives a non-negative number, 1 here for Bin.
  EXPECT_EQ(ini.FindKey(v, "x", "Missing"), -2);
  EXPECT_EQ(ini.FindKey(v, "x", "Paths"), -1);
  EXPECT_EQ(ini.FindKey(v, "bin", "Paths"), 1);
}

TEST(IniFile, BlankLinesGoAndBlankedKeysDoNotMatch) {
  tTempDir tmp;
  WriteFile(tmp / "b.ini", "\n[One]\n\nKey = value\n\n\n[Two]\nA=1\n");
  tIniFile ini;
  ini.KeepExtension = true;
  // Values are not trimmed either: the text after = keeps its leading space.
  EXPECT_EQ(Read(ini, tmp / "b.ini", "One", "Key"), "<default>") << "its key is \"Key \"";
  EXPECT_EQ(Read(ini, tmp / "b.ini", "One", "Key "), " value");
  ini.WriteString(tmp / "b.ini", "Two", "B", "2");
  ASSERT_TRUE(ini.Save());
  // Blank lines read from the file are dropped, and on saving one blank line goes before every
  // section but the first; B follows A, the last line of [Two].
  EXPECT_EQ(ReadFile(tmp / "b.ini"), "[One]\nKey = value\n\n[Two]\nA=1\nB=2\n");
}

TEST(IniFile, WritesGoToTheRightPlace) {
  tTempDir tmp;
  WriteFile(tmp / "w.ini", "[S]\nK1=a\n[T]\nX=1\n");
  tIniFile ini;
  ini.KeepExtension = true;
  ini.WriteString(tmp / "w.ini", "New", "K", "V");    // missing section: appended at the end
  ini.WriteString(tmp / "w.ini", "New", "L", "W");    // then inserted after its last line
  ini.WriteString(tmp / "w.ini", "S", "k1", "b");     // replaced, with the key as given now
  ini.WriteString(tmp / "w.ini", "S", "K2", "c");     // inserted after the section's last line
  ini.WriteString(tmp / "w.ini", "T", "X", "");       // empty value removes the entry
  EXPECT_TRUE(ini.Modified);
  ASSERT_TRUE(ini.Save());
  EXPECT_FALSE(ini.Modified);
  // [T] stays, with no entries, once X is removed.
  EXPECT_EQ(ReadFile(tmp / "w.ini"), "[S]\nk1=b\nK2=c\n\n[T]\n\n[New]\nK=V\nL=W\n");
  ini.WriteString(tmp / "w.ini", "new", "", "");      // empty key and value remove the section
  ASSERT_TRUE(ini.Save());
  // The section was written as New and removed as new, so removal matches section names without
  // regard to case as well.
  EXPECT_EQ(ReadFile(tmp / "w.ini"), "[S]\nk1=b\nK2=c\n\n[T]\n");
}

TEST(IniFile, WithoutKeepExtensionTheFileIsTheIniOne) {
  tTempDir tmp;
  WriteFile(tmp / "setup.INI", "[S]\nK=from ini\n");
  WriteFile(tmp / "setup.cfg", "[S]\nK=from cfg\n");
  tIniFile ini;
  // Asked for setup.cfg, the object reads setup.INI beside it and keeps that path in FileName, so
  // setup.cfg's own value is never seen.
  EXPECT_EQ(Read(ini, tmp / "setup.cfg", "S", "K"), "from ini");
  EXPECT_EQ(ini.FileName, tmp / "setup.INI");
}

TEST(IniFile, ALowerCaseIniExtensionIsFoundOnACaseSensitiveFileSystem) {
  tTempDir tmp;
  WriteFile(tmp / "orvane.ini", "[Patches]\nP1=/src\n");
  tIniFile ini;
  // Reading and saving both use the existing lower-case file, and no upper-case copy is made.
  EXPECT_EQ(Read(ini, tmp / "orvane.ini", "Patches", "P1"), "/src");
  ini.WriteString(tmp / "orvane.ini", "Patches", "P1", "/new");
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(ReadFile(tmp / "orvane.ini"), "[Patches]\nP1=/new\n");
  EXPECT_FALSE(testutil::fs::exists(tmp / "orvane.INI"));
}

TEST(IniFile, SwitchingFilesSavesTheModifiedOneAndDestructionSavesToo) {
  tTempDir tmp;
  {
    tIniFile ini;
    ini.KeepExtension = true;
    ini.WriteString(tmp / "one.ini", "S", "K", "1");
    ini.WriteString(tmp / "two.ini", "S", "K", "2");
    // Writing to two.ini moved the object to that file, so one.ini has already been saved here
    // while the object is still alive.
    EXPECT_EQ(ReadFile(tmp / "one.ini"), "[S]\nK=1\n");
    EXPECT_TRUE(ini.Modified) << "the write to the second file is still pending";
  }
  // The destructor saved the pending write to two.ini.
  EXPECT_EQ(ReadFile(tmp / "two.ini"), "[S]\nK=2\n");
}

TEST(IniFile, LongLinesAreCutOnReading) {
  tTempDir tmp;
  WriteFile(tmp / "l.ini", "[S]\nK=" + std::string(300, 'v') + "\n");
  tIniFile ini;
  ini.KeepExtension = true;
  // The value is cut when the file is read: only 253 of its 300 characters come back.
  EXPECT_EQ(Read(ini, tmp / "l.ini", "S", "K").size(), 253u);
}

TEST(IniFile, SavingKeepsThePermissionsOfTheFile) {
  tTempDir tmp;
  WriteFile(tmp / "p.ini", "[S]\nK=1\n");
  // Only owner read and write remain; the replacement file must end up with exactly these bits.
  testutil::fs::permissions(tmp / "p.ini", testutil::fs::perms::owner_read | testutil::fs::perms::owner_write);
  tIniFile ini;
  ini.KeepExtension = true;
  ini.WriteString(tmp / "p.ini", "S", "K", "2");
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(testutil::fs::status(tmp / "p.ini").permissions(),
            testutil::fs::perms::owner_read | testutil::fs::perms::owner_write);
}

namespace {

// Every replacement file lands on a full disk.
class tDiskFullPlatform : public tLinuxPlatform {
 public:
  // Every write to /dev/full fails for lack of space; the reported temporary path names a file
  // that is never created.
  tFilePtr CreateTempBeside(const std::string& path, std::string& tempPath) override {
    tempPath = path + ".never-made";
    return tFilePtr(std::fopen("/dev/full", "wb"));
  }
};

}  // namespace

TEST(IniFile, AFailedSaveLeavesTheOldFileAndModifiedSet) {
  tTempDir tmp;
  const std::string original = "[S]\nK=old\n;comment\n";
  WriteFile(tmp / "f.ini", original);
  // From here tIniFile gets its replacement files from tDiskFullPlatform.
  InstallPlatform(std::make_unique<tDiskFullPlatform>());
  {
    tIniFile ini;
    ini.KeepExtension = true;
    ini.WriteString(tmp / "f.ini", "S", "K", "new");
    EXPECT_FALSE(ini.Save());
    EXPECT_TRUE(ini.Modified);
    // A failed save leaves the original untouched and keeps Modified set, so the change is not
    // lost.
    EXPECT_EQ(ReadFile(tmp / "f.ini"), original);
  }  // destruction tries once more, and fails the same way
  // Comes after the scope closes, so the destructor's second save also ran against /dev/full.
  SelectPersonality(psLinux);
  EXPECT_EQ(ReadFile(tmp / "f.ini"), original);
  // Only f.ini remains: neither failed save left a file behind.
  EXPECT_EQ(std::distance(testutil::fs::directory_iterator(tmp.Path), {}), 1) << "no temporary file is left";
}

TEST(IniFile, SavingThroughALinkUpdatesTheFileItNames) {
  tTempDir tmp;
  WriteFile(tmp / "real/product.ini", "[Patches]\nA=1\n");
  testutil::fs::create_symlink("real/product.ini", tmp.Path / "product.ini");
  {
    tIniFile ini;
    ini.WriteString(tmp / "product.ini", "Patches", "B", "2");
  }
  // The destructor's save wrote to the file the link names and left product.ini a link, not a
  // plain file.
  EXPECT_TRUE(testutil::fs::is_symlink(tmp.Path / "product.ini"));
  EXPECT_EQ(ReadFile(tmp / "real/product.ini"), "[Patches]\nA=1\nB=2\n");
}
