// The real Win32 host under Wine: files, drives, child processes, the shortcut library and
// safe file making. run-wine-tests sets up the drives; the drive tests skip without it.

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#undef CopyFile
#undef ReplaceFile

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "childproc/Redir.h"
#include "platform/Platform.h"
#include "platform/Process.h"
#include "platform/SafeFiles.h"
#include "platform/ShortcutLibrary.h"
#include "platform/Win32Errors.h"
#include "platform/Win32Platform.h"
#include "strutil/StrUtil.h"

namespace {

namespace fs = std::filesystem;

// Takes the bytes as UTF-8 without checking them, so the tests can build wide Windows paths from
// UTF-8 strings; Str does the reverse.
fs::path U8(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }
std::string Str(const fs::path& p) {
  std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// A fresh directory below the system's temporary directory, removed afterwards.
struct tTempDir {
  tTempDir() {
    // The counter keeps directories of one process apart, and the process id keeps concurrent test
    // runs apart.
    static int counter = 0;
    Path = fs::temp_directory_path() / ("qxw32." + std::to_string(::GetCurrentProcessId()) + "." +
                                        std::to_string(++counter));
    fs::create_directories(Path);
  }
  ~tTempDir() {
    std::error_code ec;
    // Attributes are reset to normal before removal because several tests leave read-only files
    // behind; errors go into ec and are ignored.
    for (auto& e : fs::recursive_directory_iterator(Path, ec))
      ::SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(Path, ec);
  }
  // Joins a UTF-8 name onto Path and returns UTF-8, the form the Platform calls take.
  std::string operator/(const std::string& name) const { return Str(Path / U8(name)); }
  fs::path Path;
};

void Write(const std::string& path, const std::string& content) {
  // Binary mode writes the bytes as given, so tests can compare line ends exactly.
  std::ofstream f(U8(path), std::ios::binary | std::ios::trunc);
  f << content;
}

std::string Read(const std::string& path) {
  std::ifstream f(U8(path), std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool IsReadOnly(const std::string& path) {
  return (::GetFileAttributesW(U8(path).c_str()) & FILE_ATTRIBUTE_READONLY) != 0;
}

// Replaces every attribute with read-only alone.
void MakeReadOnly(const std::string& path) { ::SetFileAttributesW(U8(path).c_str(), FILE_ATTRIBUTE_READONLY); }

std::string TestDir() { return ProgramDir(); }

// Only the run-wine-tests script sets this, once it has mapped the drives the drive tests expect.
bool DrivesReady() { return std::getenv("QX_WINE_DRIVES") != nullptr; }

// ----------------------------------------------------------------------- personality

TEST(Win32Host, RunsTheWin32PersonalityWithCriticalErrorBoxesOff) {
  tPlatform& p = Platform();
  EXPECT_TRUE(p.IsWin32());
  EXPECT_EQ(p.PathSep(), '\\');
  EXPECT_EQ(p.BaseDirKey(), "BASEDIR=");
  // With SEM_FAILCRITICALERRORS set, the system fails a call instead of asking the user, for
  // example on an empty drive.
  EXPECT_TRUE(::GetErrorMode() & SEM_FAILCRITICALERRORS);
  // There is no Linux personality on this host.
  SelectPersonality(psLinux);
  EXPECT_TRUE(Platform().IsWin32());
}

// ----------------------------------------------------------------------- drives

TEST(Win32Drives, KindsAndLabelsComeFromTheSystem) {
  if (!DrivesReady()) GTEST_SKIP() << "drives are set up by tests/win32/run-wine-tests";
  struct tCase {
    char Letter;
    tDriveKind Kind;
    std::string Label;
  };
  const tCase cases[] = {
      {'F', dkNtfs, "DATA"},
      {'M', dkCdRom, "MEDIA"},
      {'N', dkNetwork, ""},
      {'A', dkFloppy, ""},
  };
  uint32_t mask = Platform().DriveMask();
  for (const auto& c : cases) {
    // Bit 0 of the mask is A:, so F: is bit 5.
    EXPECT_TRUE(mask & (1u << (c.Letter - 'A'))) << c.Letter;
    EXPECT_EQ(Platform().DriveKind(c.Letter), c.Kind) << c.Letter;
    // Labels are compared only for the drive kinds that carry one in this setup.
    if (c.Kind != dkNetwork && c.Kind != dkFloppy) {
      EXPECT_EQ(Platform().VolumeLabel(c.Letter), c.Label) << c.Letter;
    }
  }
  // The prefix has no drive X:.
  EXPECT_FALSE(mask & (1u << ('X' - 'A')));
  EXPECT_EQ(Platform().DriveKind('X'), dkInvalid);
}

TEST(Win32Drives, ClassifiesEveryDriveTypeAndFileSystem) {
  struct tCase {
    unsigned Type;
    const char* FileSystem;
    tDriveKind Kind;
  };
  const tCase cases[] = {
      {DRIVE_FIXED, "NTFS", dkNtfs},       {DRIVE_FIXED, "FAT32", dkFat},     {DRIVE_FIXED, "exFAT", dkFat},
      {DRIVE_FIXED, "HPFS", dkHpfs},       {DRIVE_FIXED, "ext4", dkExt2},     {DRIVE_FIXED, "btrfs", dkUnknown},
      {DRIVE_REMOVABLE, "FAT", dkFloppy},  {DRIVE_CDROM, "CDFS", dkCdRom},    {DRIVE_REMOTE, "NTFS", dkNetwork},
      {DRIVE_NO_ROOT_DIR, "", dkInvalid},  {DRIVE_UNKNOWN, "", dkUnknown},     {DRIVE_RAMDISK, "FAT", dkFat},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClassifyWin32Drive(c.Type, c.FileSystem), c.Kind) << c.Type << " " << c.FileSystem;
}

TEST(Win32Drives, FreeSpaceOfADriveAndOfADirectory) {
  if (!DrivesReady()) GTEST_SKIP() << "drives are set up by tests/win32/run-wine-tests";
  // FreeBytes numbers drives from 1 for A:, so F: is 6. Both 0 and 27 lie outside A: to Z: and
  // give 0, while FreeBytesAt reports a missing path as -1.
  int64_t drive = Platform().FreeBytes('F' - 'A' + 1);
  EXPECT_GT(drive, 0);
  int64_t dir = Platform().FreeBytesAt("F:\\");
  // The same file system, measured a moment apart.
  EXPECT_NEAR(double(drive), double(dir), 64.0 * 1024 * 1024);
  EXPECT_EQ(Platform().FreeBytes('X' - 'A' + 1), 0);
  EXPECT_EQ(Platform().FreeBytes(0), 0);
  EXPECT_EQ(Platform().FreeBytes(27), 0);
  EXPECT_EQ(Platform().FreeBytesAt("X:\\nowhere"), -1);
}

// ----------------------------------------------------------------------- files

TEST(Win32Files, ReplaceIsOneStepAndTakesReadOnlyTargetsToo) {
  tTempDir tmp;
  std::string target = tmp / "target.ini";
  Write(target, "old");
  MakeReadOnly(target);
  std::string temp;
  // The temporary file goes into the target's directory under a .qxnew. name, which rfind at
  // position 0 checks as a prefix.
  tFilePtr f = Platform().CreateTempBeside(target, temp);
  ASSERT_TRUE(f) << tPlatform::ErrorText(errno);
  EXPECT_EQ(temp.rfind(tmp / ".qxnew.", 0), 0u) << temp;
  std::fputs("new\r\n", f.get());
  // Sync and close happen before ReplaceFile, which then moves the closed temporary file over the
  // read-only target.
  ASSERT_TRUE(Platform().SyncFile(f.get()));
  f.reset();
  ASSERT_TRUE(Platform().ReplaceFile(temp, target)) << tPlatform::ErrorText(errno);
  EXPECT_EQ(Read(target), "new\r\n");  // written as bytes: no line ends added
  EXPECT_FALSE(fs::exists(U8(temp)));
}

TEST(Win32Files, RenameNeverReplaces) {
  tTempDir tmp;
  Write(tmp / "a", "a");
  Write(tmp / "b", "b");
  // An existing target makes RenameFile fail with EEXIST and leaves b unchanged.
  EXPECT_FALSE(Platform().RenameFile(tmp / "a", tmp / "b"));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(Read(tmp / "b"), "b");
  EXPECT_TRUE(Platform().RenameFile(tmp / "a", tmp / "c"));
  EXPECT_EQ(Read(tmp / "c"), "a");
}

TEST(Win32Files, CopyWithAndWithoutOverwriteAndTheReadOnlyAttribute) {
  tTempDir tmp;
  std::string src = tmp / "src.txt", dst = tmp / "dst.txt";
  Write(src, "content");
  MakeReadOnly(src);
  Write(dst, "there");
  // The third argument allows overwriting; without it, an existing target fails with EEXIST.
  EXPECT_FALSE(Platform().CopyFile(src, dst, false));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(Read(dst), "there");

  MakeReadOnly(dst);
  ASSERT_TRUE(Platform().CopyFile(src, dst, true)) << tPlatform::ErrorText(errno);
  EXPECT_EQ(Read(dst), "content");
  EXPECT_TRUE(IsReadOnly(dst));  // attributes come along

  std::string fresh = tmp / "fresh.txt";
  // With the fourth argument true, the copy does not take the source's read-only attribute.
  ASSERT_TRUE(Platform().CopyFile(src, fresh, false, true));
  EXPECT_FALSE(IsReadOnly(fresh));

  uint32_t attr = 0;
  ASSERT_TRUE(Platform().GetAttributes(dst, attr));
  EXPECT_TRUE(attr & faReadOnly);
  ASSERT_TRUE(Platform().ClearReadOnly(dst));
  ASSERT_TRUE(Platform().GetAttributes(dst, attr));
  EXPECT_FALSE(attr & faReadOnly);
  ASSERT_TRUE(Platform().SetAttributes(dst, faReadOnly));
  EXPECT_TRUE(IsReadOnly(dst));
  // CopyPermissions takes fresh's attributes, which are not read-only, so dst becomes writable
  // again.
  ASSERT_TRUE(Platform().CopyPermissions(fresh, dst));
  EXPECT_FALSE(IsReadOnly(dst));

  EXPECT_FALSE(Platform().CopyFile(tmp / "missing", tmp / "x", true));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(Platform().CopyFile(tmp.Path.string(), tmp / "y", true));
  EXPECT_EQ(errno, EISDIR);
  // Neither the failed copies nor the successful ones leave a file with a .qxcopy. prefix behind.
  for (const auto& e : fs::directory_iterator(tmp.Path))
    EXPECT_EQ(e.path().filename().string().rfind(".qxcopy.", 0), std::string::npos) << e.path();
}

TEST(Win32Files, NamesAreUtf8AndOtherBytesAreRefused) {
  tTempDir tmp;
  std::string name = tmp / "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC.txt";
  {
    tFilePtr f = Platform().OpenFile(name, "w");
    ASSERT_TRUE(f);
    std::fputs("a\nb\n", f.get());
  }
  EXPECT_TRUE(fs::exists(fs::path(L"\\\\?\\" + fs::path(U8(name)).wstring())));
  EXPECT_TRUE(Platform().FileExists(name));
  EXPECT_EQ(Read(name), "a\nb\n");  // opened as bytes although the mode said text

  // A lone \xE9 byte is not valid UTF-8, so OpenFile and MakeDir both refuse the name with EILSEQ.
  std::string latin1 = Str(tmp.Path) + "\\caf\xE9.txt";
  EXPECT_FALSE(Platform().OpenFile(latin1, "wb"));
  EXPECT_EQ(errno, EILSEQ);
  EXPECT_FALSE(Platform().MakeDir(latin1));
  EXPECT_EQ(errno, EILSEQ);
}

TEST(Win32Files, DirectoriesTimesAndTheCurrentDirectory) {
  tTempDir tmp;
  std::string dir = tmp / "sub";
  EXPECT_TRUE(Platform().MakeDir(dir));
  // A second MakeDir on an existing directory fails with EEXIST. A missing parent gives ENOENT, so
  // MakeDir makes one level only.
  EXPECT_FALSE(Platform().MakeDir(dir));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_TRUE(Platform().DirExists(dir));
  EXPECT_FALSE(Platform().FileExists(dir));
  EXPECT_FALSE(Platform().MakeDir(tmp / "no\\such\\parent"));
  EXPECT_EQ(errno, ENOENT);

  std::string file = dir + "\\f.txt";
  Write(file, "x");
  // 2001-02-03 04:05:06 local time, as an archive stores it.
  uint32_t dos = (uint32_t(2001 - 1980) << 25) | (2u << 21) | (3u << 16) | (4u << 11) | (5u << 5) | 3u;
  ASSERT_TRUE(Platform().SetDosTime(file, dos));
  std::time_t expected;
  ASSERT_TRUE(DosTimeToUnix(dos, expected));
  HANDLE h = ::CreateFileW(U8(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME written{};
  ::GetFileTime(h, nullptr, nullptr, &written);
  ::CloseHandle(h);
  // FILETIME counts 100-nanosecond ticks from 1601. Dividing by ten million gives seconds, and
  // subtracting 11644473600 moves the origin to the Unix epoch.
  uint64_t ticks = (uint64_t(written.dwHighDateTime) << 32) | written.dwLowDateTime;
  EXPECT_EQ(int64_t(ticks / 10000000 - 11644473600ull), int64_t(expected));

  std::string old = Platform().CurrentDir();
  ASSERT_TRUE(Platform().ChangeDir(dir));
  EXPECT_EQ(fs::path(U8(Platform().CurrentDir())), fs::path(U8(dir)));
  // The relative name f.txt now resolves inside dir.
  EXPECT_TRUE(Platform().FileExists("f.txt"));
  ASSERT_TRUE(Platform().ChangeDir(old));
  // RemoveDir refuses a directory that still holds f.txt, reporting ENOTEMPTY.
  EXPECT_FALSE(Platform().RemoveDir(dir));
  EXPECT_EQ(errno, ENOTEMPTY);
  EXPECT_TRUE(Platform().RemoveFile(file));
  EXPECT_TRUE(Platform().RemoveDir(dir));
  // MakeSymLink returns the error negated rather than setting errno.
  EXPECT_EQ(Platform().MakeSymLink("a", tmp / "b"), -ENOSYS);
}

TEST(Win32Files, ErrorsReadAsOnLinuxOrInTheSystemsOwnWords) {
  tTempDir tmp;
  EXPECT_FALSE(Platform().OpenFile(tmp / "missing.txt", "rb"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(tPlatform::ErrorText(ENOENT), "No such file or directory");
  EXPECT_EQ(tPlatform::ErrorText(ELOOP), "Too many levels of symbolic links");
  // Win32 codes are added to kWin32ErrorBase to keep them apart from errno values. The system's
  // text comes back without its trailing period or newline.
  std::string notReady = tPlatform::ErrorText(kWin32ErrorBase + 21);  // ERROR_NOT_READY
  EXPECT_FALSE(notReady.empty());
  EXPECT_NE(notReady.back(), '.');
  EXPECT_NE(notReady.back(), '\n');
}

TEST(Win32Files, ResolveLinksKeepsAPlainPathAndCatchesALinkOut) {
  tTempDir tmp;
  fs::create_directories(tmp.Path / "inst" / "bin");
  std::string plain = tmp / "inst\\bin\\new.ini";
  // A path below the root that has no links comes back unchanged.
  EXPECT_EQ(Platform().ResolveLinks(plain, tmp / "inst"), plain);
  // Names are compared without regard to case, as the file system finds them.
  EXPECT_EQ(Platform().ResolveLinks(tmp / "INST\\BIN\\x", tmp / "inst"), tmp / "INST\\BIN\\x");
  // A path outside the root gives an empty string and errno EXDEV.
  EXPECT_TRUE(Platform().ResolveLinks(tmp / "other\\x", tmp / "inst").empty());
  EXPECT_EQ(errno, EXDEV);
}

// ----------------------------------------------------------------------- safe file making

TEST(Win32SafeFiles, MakesDirectoriesAndReplacesWholeFiles) {
  tTempDir tmp;
  std::string root = tmp / "root";
  tSafeTree tree(root);
  std::vector<std::string> made;
  int dir = -1;
  // OpenDir creates the missing levels and hands each new directory to the callback, so
  // made.back() is a\b; dir receives the opened directory.
  ASSERT_EQ(tree.OpenDir("a\\b", true, [&](const std::string& p) { made.push_back(p); }, dir), 0);
  EXPECT_TRUE(fs::is_directory(U8(root + "\\a\\b")));
  EXPECT_EQ(made.back(), root + "\\a\\b");

  Write(root + "\\a\\b\\f.txt", "old");
  MakeReadOnly(root + "\\a\\b\\f.txt");
  tNewFile out;
  // Until Commit, f.txt keeps its old content, although the new bytes are already written.
  ASSERT_EQ(out.Create(dir, "f.txt"), 0);
  ASSERT_EQ(out.Write("new", 3), 0);
  EXPECT_EQ(Read(root + "\\a\\b\\f.txt"), "old");  // nothing seen before the commit
  // Mode 0444 has no write bit, which this host shows as the read-only attribute; the old
  // read-only target is replaced all the same.
  ASSERT_EQ(out.Commit(0444, std::nullopt), 0);
  EXPECT_EQ(Read(root + "\\a\\b\\f.txt"), "new");
  EXPECT_TRUE(IsReadOnly(root + "\\a\\b\\f.txt"));

  tNewFile dropped;
  ASSERT_EQ(dropped.Create(dir, "g.txt"), 0);
  // Discard drops the new file, leaving neither g.txt nor any file with kPartialPrefix in the
  // directory.
  dropped.Discard();
  EXPECT_FALSE(fs::exists(U8(root + "\\a\\b\\g.txt")));
  for (const auto& e : fs::directory_iterator(U8(root + "\\a\\b")))
    EXPECT_EQ(e.path().filename().string().rfind(kPartialPrefix, 0), std::string::npos) << e.path();

  EXPECT_EQ(tree.RemoveFile("a\\b\\f.txt"), 0);
  EXPECT_FALSE(fs::exists(U8(root + "\\a\\b\\f.txt")));
  // RemoveFile refuses a directory with EISDIR. OpenDir refuses, with EINVAL, a path that climbs
  // out of the root and a drive-relative one.
  EXPECT_EQ(tree.RemoveFile("a\\b"), EISDIR);
  EXPECT_EQ(tree.OpenDir("a\\..\\..\\x", true, nullptr, dir), EINVAL);
  EXPECT_EQ(tree.OpenDir("c:x", true, nullptr, dir), EINVAL);
}

TEST(Win32SafeFiles, PartialFilesOfDeadRunsAreSwept) {
  tTempDir tmp;
  std::string root = tmp / "root";
  fs::create_directories(U8(root));
  // Process 0 never writes files; a pid far beyond any running one is dead.
  Write(root + "\\" + kPartialPrefix + "4000000000.1", "left by a killed run");
  // A partial file carrying this process's id must survive the sweep, since the run that made it
  // is alive.
  Write(root + "\\" + kPartialPrefix + std::to_string(::GetCurrentProcessId()) + ".999", "ours");
  tSafeTree tree(root);
  int dir = -1;
  // The sweep has already happened by the time OpenDir returns for the root.
  ASSERT_EQ(tree.OpenDir("", true, nullptr, dir), 0);
  EXPECT_FALSE(fs::exists(U8(root + "\\" + kPartialPrefix + "4000000000.1")));
  EXPECT_TRUE(fs::exists(U8(root + "\\" + kPartialPrefix + std::to_string(::GetCurrentProcessId()) + ".999")));
}

TEST(Win32SafeFiles, APlantedLinkIsNeitherFollowedNorWrittenThrough) {
  if (!DrivesReady()) GTEST_SKIP() << "links are planted by tests/win32/run-wine-tests";
  // F:\planted\out is a link to a directory outside the tree, F:\planted\file.txt a link
  // to a file outside it (Wine shows the host's symbolic links as reparse points).
  tSafeTree tree("F:\\planted");
  int dir = -1;
  // Even with create true, OpenDir refuses to go through the planted directory link and reports
  // ELOOP.
  EXPECT_EQ(tree.OpenDir("out\\deeper", true, nullptr, dir), ELOOP);
  ASSERT_EQ(tree.OpenDir("", true, nullptr, dir), 0);
  tNewFile out;
  ASSERT_EQ(out.Create(dir, "file.txt"), 0);
  ASSERT_EQ(out.Write("replaced", 8), 0);
  ASSERT_EQ(out.Commit(0644, std::nullopt), 0);
  EXPECT_EQ(Read("F:\\outside\\target.txt"), "untouched\n");
  EXPECT_EQ(Read("F:\\planted\\file.txt"), "replaced");
  // ResolveLinks follows the link out of the tree and reports EXDEV with an empty result.
  EXPECT_TRUE(Platform().ResolveLinks("F:\\planted\\out\\x.ini", "F:\\planted").empty());
  EXPECT_EQ(errno, EXDEV);
}

// ----------------------------------------------------------------------- child processes

std::string Child() { return TestDir() + "\\win32_child.exe"; }

TEST(Win32Process, OutputAndExitCodeOfAChild) {
  tTempDir tmp;
  std::string saved = Platform().CurrentDir();
  // Working in tmp lets the later checks for qxTemp.Out and qxTemp.Err look in the directory the
  // runner was started from.
  ASSERT_TRUE(Platform().ChangeDir(Str(tmp.Path)));
  {
    tRedirExec runner;
    ASSERT_TRUE(runner.Execute(Child(), "7")) << runner.ReturnCode();
    EXPECT_EQ(runner.ReturnCode(), 7);
    std::vector<std::string> lines;
    // Messages are drained until Terminated. Standard output comes first, then standard error, and
    // the second output line arrives empty.
    while (!runner.Terminated())
      if (runner.MessageReady()) lines.push_back(runner.Message());
    EXPECT_EQ(lines, (std::vector<std::string>{"out one", "", "out three", "err one"}));
  }
  EXPECT_FALSE(fs::exists(tmp.Path / "qxTemp.Out"));
  EXPECT_FALSE(fs::exists(tmp.Path / "qxTemp.Err"));
  // Restoring the directory keeps later tests from running inside a removed tmp.
  Platform().ChangeDir(saved);
}

TEST(Win32Process, AMissingProgramFailsWithItsSystemCode) {
  tTempDir tmp;
  std::string saved = Platform().CurrentDir();
  ASSERT_TRUE(Platform().ChangeDir(Str(tmp.Path)));
  {
    tRedirExec runner;
    EXPECT_FALSE(runner.Execute(tmp / "patchd.exe", "fix1.upd"));
    EXPECT_EQ(runner.ReturnCode(), ENOENT);  // ERROR_FILE_NOT_FOUND, 2, as on Linux
    // Terminated is already true after the failed start.
    EXPECT_TRUE(runner.Terminated());
  }
  Platform().ChangeDir(saved);
}

TEST(Win32Process, TheChildReadsTheCommandLineAsWeSplitIt) {
  tTempDir tmp;
  // The lines cover doubled backslashes, an escaped quote, an empty argument, and backslashes
  // before a closing quote.
  const std::string params[] = {
      "--args plain \"two words\" a\\\\b",
      "--args \"quote \\\" inside\" \"\" end",
      "--args C:\\dir\\ \"C:\\dir with blank\\\\\"",
  };
  for (const auto& p : params) {
    tFilePtr out(std::fopen((tmp / "out").c_str(), "w+b")), err(std::fopen((tmp / "err").c_str(), "w+b"));
    int exitCode = -1;
    ASSERT_EQ(RunProgram(Child(), p, nullptr, out.get(), err.get(), exitCode), 0) << p;
    EXPECT_EQ(exitCode, 0);
    std::rewind(out.get());
    std::string got, line;
    while (ReadLine(out.get(), line)) got += line;
    std::string expected;
    // The expected words come from our own splitter run on the command line we build. Words 0 and
    // 1 are the program and --args, which the child does not print.
    auto words = SplitWin32CommandLine(Win32CommandLine(Child(), p));
    for (std::size_t i = 2; i < words.size(); ++i) expected += "[" + words[i] + "]";
    EXPECT_EQ(got, expected) << p;
  }
}

TEST(Win32Process, AChildGetsTheEnvironmentItIsGivenOrOurs) {
  tTempDir tmp;
  ::SetEnvironmentVariableW(L"QX_VALUE", L"ours");
  // The given block holds the variable with a UTF-8 value; the nullptr pass makes the child
  // inherit ours, set to "ours" above.
  tEnvBlock env = {"SYSTEMROOT=C:\\windows", "QX_VALUE=given \xE2\x82\xAC"};
  for (const tEnvBlock* e : {static_cast<const tEnvBlock*>(&env), static_cast<const tEnvBlock*>(nullptr)}) {
    tFilePtr out(std::fopen((tmp / "out").c_str(), "w+b")), err(std::fopen((tmp / "err").c_str(), "w+b"));
    int exitCode = -1;
    ASSERT_EQ(RunProgram(Child(), "--env QX_VALUE", e, out.get(), err.get(), exitCode), 0);
    std::rewind(out.get());
    std::string line;
    ASSERT_TRUE(ReadLine(out.get(), line));
    EXPECT_EQ(line, e ? "given \xE2\x82\xAC" : "ours");
  }
}

// ----------------------------------------------------------------------- the shortcut library

TEST(Win32Shortcuts, LnkhelpFindsTheStartMenuAndWritesALink) {
  // lnkhelp is found two levels above the test program's directory.
  std::string dir = TestDir() + "\\..\\..\\tools\\lnkhelp";
  ASSERT_TRUE(LoadShortcutLibrary(dir)) << dir;
  std::string menu = ShortcutStartMenuDir();
  ASSERT_FALSE(menu.empty());
  EXPECT_TRUE(fs::is_directory(U8(menu + "\\Programs")));
  tTempDir tmp;
  Write(tmp / "qx.cmd", "@echo off\r\n");
  std::string link = tmp / "Orvane Compiler.Lnk";
  EXPECT_TRUE(ShortcutCreateLink(link, tmp / "qx.cmd"));
  std::string bytes = Read(link);
  ASSERT_GE(bytes.size(), 76u);
  EXPECT_EQ(bytes[0], '\x4C');  // a shell link header
  // Creating a link in a missing directory fails.
  EXPECT_FALSE(ShortcutCreateLink(tmp / "no\\such\\dir\\x.Lnk", tmp / "qx.cmd"));
  UnloadShortcutLibrary();
  // After unloading, the start-menu lookup answers with an empty string.
  EXPECT_EQ(ShortcutStartMenuDir(), "");
  EXPECT_FALSE(LoadShortcutLibrary(tmp / "nowhere"));
}

}  // namespace
