/*
 * Exercises the host platform layer: the drive-map parser, the Win32 emulation that maps
 * drive-letter paths onto host directories, and the host file calls. Drives are built as temporary
 * directories, and HostPath, CurrentDir and the drive queries are compared with expected host
 * paths. The file tests check that renames and copies replace nothing unless asked, that copies
 * keep mode and time and leave no temporary file, and that failures show in errno or a negated
 * error number. Paths holding a NUL and links leading out of a tree must be refused.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/HostPlatform.h"
#include "testutil/TestUtil.h"

using testutil::ReadFile;
using testutil::tChangeDir;
using testutil::tTempDir;
using testutil::WriteFile;
namespace fs = testutil::fs;

TEST(DriveMap, ParsingKeepsValidEntries) {
  // Entries without '=', without a letter, with a non-letter key or with an empty directory are
  // dropped. The letter is upper-cased and a trailing slash trimmed, and the later "d" replaces D
  // in its place, leaving two entries.
  auto drives = ParseDriveMap("c=/srv/c/;D=/mnt/d;bad;=x;1=/y;E=;d=/other");
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0], std::make_pair('C', std::string("/srv/c")));
  EXPECT_EQ(drives[1], std::make_pair('D', std::string("/other")));
}

TEST(Win32Emulation, PathsMapOntoDriveDirectoriesWithoutRegardToCase) {
  tTempDir tmp;
  fs::create_directories(tmp.Path / "c" / "Qx21" / "Bin");
  fs::create_directories(tmp.Path / "d");
  tWin32EmuPlatform win("C=" + (tmp / "c") + ";D=" + (tmp / "d"));
  struct tCase {
    std::string path, host;
  };
  // Names match existing directories without regard to case, so QX21\BIN finds Qx21/Bin, and a
  // missing tail keeps its case as written. ".." never climbs above the drive root, and an
  // unmapped drive, a UNC path or a NUL gives "".
  for (const auto& c : std::vector<tCase>{
           {"C:\\QX21\\BIN\\", tmp / "c/Qx21/Bin"},
           {"c:\\qx21\\bin\\new.txt", tmp / "c/Qx21/Bin/new.txt"},
           {"C:/qx21/Missing/Deeper", tmp / "c/Qx21/Missing/Deeper"},
           {"C:\\..\\..\\etc\\passwd", tmp / "c/etc/passwd"},
           {"C:\\QX21\\.\\bin\\..\\..\\x", tmp / "c/x"},
           {"D:\\", tmp / "d"},
           {"E:\\x", ""},
           {"\\\\server\\share\\x", ""},
           // The host's calls would stop at the NUL, one level above the drive.
           {std::string("D:\\..\0\\x", 8), ""},
       }) {
    EXPECT_EQ(win.HostPath(c.path), c.host) << "path: " << c.path;
  }
}

TEST(Win32Emulation, CurrentDirectoryHasADrivePathAndRelativePathsStayOnTheDrive) {
  tTempDir tmp;
  fs::create_directories(tmp.Path / "c" / "Setup");
  tWin32EmuPlatform win("C=" + (tmp / "c"));
  // CurrentDir is derived from the host's working directory, so relative names resolve against
  // C:\Setup and cannot leave drive C.
  tChangeDir cd(tmp.Path / "c" / "Setup");
  EXPECT_EQ(win.CurrentDir(), "C:\\Setup");
  EXPECT_EQ(win.HostPath("install.dat"), tmp / "c/Setup/install.dat");
  EXPECT_EQ(win.HostPath("..\\..\\..\\x"), tmp / "c/x");
  EXPECT_EQ(win.HostPath("\\rooted"), tmp / "c/rooted");
  tChangeDir out(tmp.Path);
  // Outside all drives a verbatim path is reported, and HostPath must accept it back.
  EXPECT_EQ(win.CurrentDir(), "\\\\?\\" + tmp.Path.string()) << "outside every drive: a verbatim host path";
  EXPECT_EQ(win.HostPath(win.CurrentDir() + "\\patchd.exe"), tmp / "patchd.exe");
}

TEST(Win32Emulation, DrivesReportMaskKindLabelAndFreeSpace) {
  tTempDir tmp;
  fs::create_directories(tmp.Path / "cdrive");
  fs::create_directories(tmp.Path / "labelled");
  WriteFile(tmp / "labelled/.volumelabel", "ORVANE_CD\r\n");
  tWin32EmuPlatform win("C=" + (tmp / "cdrive") + ";E=" + (tmp / "labelled") + ";F=" + (tmp / "missing"));
  // Bit n stands for letter 'A' + n, so C sets bit 2 and E bit 4; F's directory does not exist.
  EXPECT_EQ(win.DriveMask(), (1u << 2) | (1u << 4)) << "a missing directory is no drive";
  // Without a .volumelabel file the label is the directory's name; with one, its first line
  // without CR LF.
  EXPECT_EQ(win.VolumeLabel('C'), "cdrive");
  EXPECT_EQ(win.VolumeLabel('e'), "ORVANE_CD");
  EXPECT_EQ(win.DriveKind('F'), dkInvalid);
  EXPECT_EQ(win.DriveKind('C'), ClassifyHostDir(tmp.Path.string()));
  EXPECT_NE(win.DriveKind('C'), dkInvalid);
  // Drive numbers here count from 1: 3 is C, 6 the missing F, 27 lies past Z, and unmeasurable
  // drives give 0.
  EXPECT_GT(win.FreeBytes(3), 0);
  EXPECT_EQ(win.FreeBytes(6), 0) << "cannot be measured";
  EXPECT_EQ(win.FreeBytes(27), 0);
}

TEST(Win32Emulation, TheDefaultMapHasADriveCAndTheHostRoot) {
  tTempDir home;
  // HOME is swapped only around the constructor, whose default drive C is created below HOME.
  std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", home.Path.c_str(), 1);
  tWin32EmuPlatform win("");
  ::setenv("HOME", oldHome.c_str(), 1);
  EXPECT_TRUE(fs::is_directory(home.Path / ".install32" / "drive_c"));
  EXPECT_EQ(win.DriveMask(), (1u << 2) | (1u << 25));
  EXPECT_EQ(win.HostPath("Z:\\etc"), "/etc");
  EXPECT_EQ(win.DriveKind('Z'), ClassifyHostDir("/"));
}

TEST(HostFiles, RenameNeverReplacesButReplaceDoes) {
  tTempDir tmp;
  WriteFile(tmp / "a", "A");
  WriteFile(tmp / "b", "B");
  // Renaming onto an existing name fails with EEXIST and leaves the target's content alone;
  // ReplaceFile overwrites and removes the source name.
  EXPECT_FALSE(Platform().RenameFile(tmp / "a", tmp / "b"));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadFile(tmp / "b"), "B");
  EXPECT_TRUE(Platform().RenameFile(tmp / "a", tmp / "c"));
  EXPECT_TRUE(Platform().ReplaceFile(tmp / "c", tmp / "b"));
  EXPECT_EQ(ReadFile(tmp / "b"), "A");
  EXPECT_FALSE(fs::exists(tmp.Path / "c"));
}

TEST(HostFiles, CopyHonoursOverwriteAndKeepsModeAndTime) {
  tTempDir tmp;
  WriteFile(tmp / "src", "new content");
  fs::permissions(tmp.Path / "src", fs::perms::owner_read);
  WriteFile(tmp / "dst", "old");
  EXPECT_FALSE(Platform().CopyFile(tmp / "src", tmp / "dst", false));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadFile(tmp / "dst"), "old");
  EXPECT_TRUE(Platform().CopyFile(tmp / "src", tmp / "dst", true));
  EXPECT_EQ(ReadFile(tmp / "dst"), "new content");
  uint32_t attr = 0;
  ASSERT_TRUE(Platform().GetAttributes(tmp / "dst", attr));
  // The read-only source shows up as faReadOnly on the copy; ClearReadOnly then leaves just
  // faArchive.
  EXPECT_EQ(attr, faArchive | faReadOnly) << "the copy is read-only like its source";
  EXPECT_TRUE(Platform().ClearReadOnly(tmp / "dst"));
  ASSERT_TRUE(Platform().GetAttributes(tmp / "dst", attr));
  EXPECT_EQ(attr, faArchive);
  EXPECT_EQ(fs::last_write_time(tmp.Path / "dst"), fs::last_write_time(tmp.Path / "src"));
  EXPECT_TRUE(Platform().CopyFile(tmp / "src", tmp / "fresh", false));
  EXPECT_FALSE(Platform().CopyFile(tmp / "missing", tmp / "x", true));
  EXPECT_FALSE(fs::exists(tmp.Path / "x"));
  EXPECT_FALSE(Platform().CopyFile(tmp.Path.string(), tmp / "y", true)) << "a directory is no file to copy";
  // Only src, dst and fresh remain, so none of the copies left a temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path), {}), 3) << "no temporary file is left";
}

TEST(HostFiles, CopyMadeWritableAndNeverThroughALink) {
  tTempDir tmp;
  WriteFile(tmp / "src", "content");
  fs::permissions(tmp.Path / "src", fs::perms::owner_read);
  WriteFile(tmp / "target.txt", "the link's target");
  fs::create_symlink(tmp / "target.txt", tmp / "link");
  for (bool overwrite : {false, true}) {
    fs::remove(tmp.Path / "fresh");
    // The fourth argument asks for a writable copy; fresh is removed first so both overwrite modes
    // start from no destination.
    EXPECT_TRUE(Platform().CopyFile(tmp / "src", tmp / "fresh", overwrite, true)) << overwrite;
    EXPECT_EQ(ReadFile(tmp / "fresh"), "content");
    uint32_t attr = 0;
    ASSERT_TRUE(Platform().GetAttributes(tmp / "fresh", attr));
    EXPECT_EQ(attr, faArchive) << "writable although the source is read-only; overwrite " << overwrite;
    EXPECT_EQ(fs::last_write_time(tmp.Path / "fresh"), fs::last_write_time(tmp.Path / "src"));
  }
  // A link at the destination counts as an existing file. With overwrite, the link itself becomes
  // a regular file and its target keeps its content.
  EXPECT_FALSE(Platform().CopyFile(tmp / "src", tmp / "link", false));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_TRUE(fs::is_symlink(tmp.Path / "link"));
  EXPECT_TRUE(Platform().CopyFile(tmp / "src", tmp / "link", true));
  EXPECT_FALSE(fs::is_symlink(tmp.Path / "link")) << "the link itself is replaced";
  EXPECT_EQ(ReadFile(tmp / "link"), "content");
  EXPECT_EQ(ReadFile(tmp / "target.txt"), "the link's target");
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path), {}), 4) << "no temporary file is left";
}

TEST(HostFiles, DosTimesAndAttributes) {
  tTempDir tmp;
  WriteFile(tmp / "f", "x");
  // 1999-12-31 23:59:58 local time.
  uint32_t dos = ((1999 - 1980) << 25) | (12 << 21) | (31 << 16) | (23 << 11) | (59 << 5) | 29;
  // The seconds field counts two-second units, so the packed 29 means 58 seconds, and the year is
  // stored as an offset from 1980. mktime with tm_isdst -1 gives the expected local time.
  ASSERT_TRUE(Platform().SetDosTime(tmp / "f", dos));
  std::tm tm{};
  tm.tm_year = 99, tm.tm_mon = 11, tm.tm_mday = 31, tm.tm_hour = 23, tm.tm_min = 59, tm.tm_sec = 58, tm.tm_isdst = -1;
  struct stat st;
  ASSERT_EQ(::stat((tmp / "f").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, std::mktime(&tm));
  ASSERT_TRUE(Platform().SetAttributes(tmp / "f", faReadOnly | faArchive));
  uint32_t attr = 0;
  ASSERT_TRUE(Platform().GetAttributes(tmp / "f", attr));
  EXPECT_EQ(attr, faReadOnly | faArchive);
  ASSERT_TRUE(Platform().GetAttributes(tmp.Path.string(), attr));
  EXPECT_EQ(attr & faDirectory, faDirectory);
}

TEST(HostFiles, SymbolicLinksReportTheNegatedErrorNumber) {
  tTempDir tmp;
  // Success is 0 and failure the negated errno, here -EEXIST once the name is taken.
  EXPECT_EQ(Platform().MakeSymLink("/opt/qx/bin/qx", tmp / "link"), 0);
  EXPECT_EQ(fs::read_symlink(tmp.Path / "link"), "/opt/qx/bin/qx");
  EXPECT_EQ(Platform().MakeSymLink("/opt/qx/bin/qx", tmp / "link"), -EEXIST);
}

TEST(HostFiles, PathsHoldingANulByteReachNoHostCall) {
  tTempDir tmp;
  fs::create_directories(tmp.Path / "d");
  const std::string nul("\0", 1);
  for (tPersonality p : {psLinux, psWin32}) {
    // base points one level above d, so a host call that stopped at the NUL would act directly in
    // tmp.
    testutil::tPersonalityScope scope(p, "D=" + (tmp / "d"));
    std::string base = p == psWin32 ? "D:\\.." : (tmp / "d") + "/..";
    SCOPED_TRACE(testutil::Name(p));
    EXPECT_EQ(Platform().HostPath(base + nul + "x"), "");
    EXPECT_FALSE(Platform().MakeDir(base + nul + "made"));
    EXPECT_FALSE(Platform().OpenFile(base + nul + "f", "wb"));
    std::string temp;
    EXPECT_FALSE(Platform().CreateTempBeside(base + nul + "f", temp));
    EXPECT_NE(Platform().MakeSymLink(tmp / ("x" + nul), base + "/link"), 0);
    EXPECT_TRUE(fs::is_empty(tmp.Path / "d"));
    // d must also be the only entry in tmp, showing nothing was made one level up.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path), fs::directory_iterator()), 1) << "nothing beside d";
  }
}

TEST(HostFiles, ResolveLinksFollowsLinksAndKeepsThemInside) {
  tTempDir tmp;
  fs::create_directories(tmp.Path / "inst/real");
  fs::create_directories(tmp.Path / "elsewhere");
  fs::create_symlink(tmp / "inst/real", tmp.Path / "inst/inner");
  fs::create_symlink(tmp / "elsewhere", tmp.Path / "inst/outer");
  fs::create_symlink(tmp / "inst", tmp.Path / "alias");
  WriteFile(tmp / "inst/real/a.ini", "x");
  tLinuxPlatform host;
  std::string inst = tmp / "inst";
  struct tCase {
    std::string path, within, resolved;
    int error;
  };
  // Links are followed to the real path, a missing tail such as new/deeper is kept and the
  // trailing separator dropped. A result outside within gives "" with EXDEV, an empty within
  // allows anywhere, and within may itself be a link.
  for (const auto& c : std::vector<tCase>{
           {inst + "/real/a.ini", inst, inst + "/real/a.ini", 0},
           {inst + "/inner/a.ini", inst, inst + "/real/a.ini", 0},
           {inst + "/inner/new/deeper/", inst, inst + "/real/new/deeper", 0},
           {inst + "/outer/a.ini", inst, "", EXDEV},
           {inst + "/outer/a.ini", "", tmp / "elsewhere/a.ini", 0},
           {(tmp / "alias") + "/inner/a.ini", tmp / "alias", inst + "/real/a.ini", 0},
       }) {
    // Reset so only this call can set the expected EXDEV.
    errno = 0;
    EXPECT_EQ(host.ResolveLinks(c.path, c.within), c.resolved) << c.path << " within " << c.within;
    if (c.error) {
      EXPECT_EQ(errno, c.error) << c.path;
    }
  }
  EXPECT_EQ(host.ResolveLinks(inst + "/real/a.ini", inst), inst + "/real/a.ini") << "a plain name comes back as written";
}
