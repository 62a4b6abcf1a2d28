/*
 * Drives the INI and batch-file update actions end to end. Each test writes files under Target,
 * builds the tree from install.dat text with Read, runs RunInstall, and checks the files on disk
 * and the log lines from Shown. RunInstall returns the critical message, and every test expects it
 * to be empty, so none of these failures stops the run. Shown()[3] is the first line after the
 * three-line header; an "Updating" line there carries its outcome joined onto it. Tests of failing
 * disks or renames install a tLinuxPlatform subclass with InstallPlatform before the run and
 * select the Linux personality again right after it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "installtree/RunTestSupport.h"
#include "platform/HostPlatform.h"

using testutil::ReadFile;
using testutil::WriteFile;
namespace fs = testutil::fs;

using ConfigActions = tRunFixture;

// Each case rewrites the QxDir key in a file that has a comment, a [Paths] section and a later
// section. {BASEDIR} in any letter case becomes Target, backslashes become slashes and semicolons
// become colons. With NameCase 0 the rest is lower-cased ({basedir}\BIN;%PATH% gives
// Target/bin:%path%); with 1 it is upper-cased ({BASEDIR}\Bin gives Target/BIN). Only the
// upper-case {TARGET} is replaced: it gives "0" in bin.os2/qx.ini and "1" in qx.ini, while
// {target} stays.
TEST_F(ConfigActions, IniValuesGetTheInstallationDirectoryAndTarget) {
  struct tCase {
    std::string file, value, expected;
    int nameCase;
  };
  // The installation directory keeps its typed case; the rest takes the name case.
  std::string t = Target;
  for (const auto& c : std::vector<tCase>{
           {"qx.ini", "{BASEDIR}\\bin;{BASEDIR}\\lib", t + "/bin:" + t + "/lib", 0},
           {"qx.ini", "{basedir}\\BIN;%PATH%", t + "/bin:%path%", 0},
           {"qx.ini", "{BASEDIR}\\Bin", t + "/BIN", 1},
           {"bin.os2/qx.ini", "{TARGET}", "0", 0},
           {"qx.ini", "{TARGET}-{target}", "1-{target}", 0},
           {"qx.ini", "Plain;Value", "Plain:Value", 0},
       }) {
    // The file is written again for each case, so every case starts from the same layout.
    WriteFile(Target + "/" + c.file, "; keep me\n[Paths]\nOther=1\nQxDir=" + c.value + "\n[Later]\nX=2\n");
    Read("[A]@P@G\n[AA]I@P@T@0@" + c.file + "@[Paths]QxDir\n");
    // NameCase is set on the tree that Read has just built, before the run reads it.
    Root->NameCase = c.nameCase;
    // The log is emptied per case, so that Shown()[3] belongs to this case's run.
    Collector.Log = tLogLines();
    EXPECT_EQ(RunInstall(), "");
    // The key arrives lower-cased from install.dat and replaces the old spelling.
    EXPECT_EQ(ReadFile(Target + "/" + c.file),
              "; keep me\n\n[Paths]\nOther=1\nqxdir=" + c.expected + "\n\n[Later]\nX=2\n")
        << c.value;
    EXPECT_EQ(Shown()[3], "Updating " + Target + "/" + c.file + " OK") << c.value;
  }
}

// No value is written for any failure. "Paths Empty" has no bracketed section and gives "No
// section given.". An empty key, a missing key and a missing section all give "Error: Could not
// read file".
TEST_F(ConfigActions, IniFailuresLeaveTheFileAlone) {
  const std::string original = "[Paths]\nEmpty=\n";
  struct tCase {
    std::string arg2, message;
  };
  for (const auto& c : std::vector<tCase>{{"Paths Empty", "No section given."},
                                          {"[Paths]Empty", "Error: Could not read file"},
                                          {"[Paths]Missing", "Error: Could not read file"},
                                          {"[Nowhere]Empty", "Error: Could not read file"}}) {
    WriteFile(Target + "/qx.ini", original);
    Read("[A]@P@G\n[AA]I@P@T@0@qx.ini@" + c.arg2 + "\n");
    Collector.Log = tLogLines();
    EXPECT_EQ(RunInstall(), "");
    std::vector<std::string> lines = Shown();
    // The run still reaches its closing line, so a failed INI node does not end the installation.
    EXPECT_EQ(lines.back(), "Thank you for using Orvane!");
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.message), lines.end()) << c.arg2;
    EXPECT_EQ(ReadFile(Target + "/qx.ini"), original) << c.arg2;
  }
}

// Two nodes name the same file, once as BIN/SetEnv.sh and once as bin/setenv.sh, and both rewrite
// bin/setenv.sh. The first rewrite replaces every {BASEDIR} and {basedir} and backs up the
// original as setenv.ORG, with the extension swapped. The second finds .ORG taken and backs up to
// setenv.1, which holds the already rewritten text. No setenv.NEW is left behind, and the owner's
// rwx permissions survive.
TEST_F(ConfigActions, BatchFilesAreRewrittenWithBackups) {
  WriteFile(Target + "/bin/setenv.sh", "#!/bin/sh\nexport QX={BASEDIR}\nexport P={basedir}/bin:{BASEDIR}\n");
  fs::permissions(Target + "/bin/setenv.sh", fs::perms::owner_all);
  Read("[A]@P@G\n[AA]B@P@T@0@BIN/SetEnv.sh@\n[AB]B@P@T@0@bin/setenv.sh@\n");
  EXPECT_EQ(RunInstall(), "");
  std::string t = Target;
  EXPECT_EQ(ReadFile(t + "/bin/setenv.sh"), "#!/bin/sh\nexport QX=" + t + "\nexport P=" + t + "/bin:" + t + "\n");
  EXPECT_EQ(ReadFile(t + "/bin/setenv.ORG"), "#!/bin/sh\nexport QX={BASEDIR}\nexport P={basedir}/bin:{BASEDIR}\n");
  EXPECT_EQ(ReadFile(t + "/bin/setenv.1"), ReadFile(t + "/bin/setenv.sh")) << "the second rewrite keeps the first backup";
  EXPECT_FALSE(fs::exists(t + "/bin/setenv.NEW"));
  EXPECT_EQ(fs::status(t + "/bin/setenv.sh").permissions(), fs::perms::owner_all) << "still executable";
  EXPECT_EQ(Shown(), Join(Join(Header(), {"Updating " + t + "/bin/setenv.sh OK", "Updating " + t + "/bin/setenv.sh OK"}),
                          Summary()));
}

// A file with nothing to replace still goes through the rewrite: its CR LF endings become LF,
// while the .ORG backup keeps the bytes as they were.
TEST_F(ConfigActions, ABatchFileWithoutPlaceholderIsStillRewritten) {
  WriteFile(Target + "/run.bat", "@echo off\r\necho hi\r\n");
  Read("[A]@P@G\n[AA]B@P@T@0@run.bat@\n");
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(ReadFile(Target + "/run.bat"), "@echo off\necho hi\n");
  EXPECT_EQ(ReadFile(Target + "/run.ORG"), "@echo off\r\necho hi\r\n");
}

// With no file, the "Updating" line gets no outcome appended; the failure follows on its own line.
TEST_F(ConfigActions, AMissingBatchFile) {
  Read("[A]@P@G\n[AA]B@P@T@0@none.bat@\n");
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(Shown()[3], "Updating " + Target + "/none.bat");
  EXPECT_EQ(Shown()[4], "Cannot open batch file " + Target + "/none.bat");
}

namespace {

// Every file the engine writes lands on a full disk.
class tDiskFullPlatform : public tLinuxPlatform {
 public:
  // Any open for writing goes to /dev/full, so writes and flushes fail with no space left, while
  // reads still reach the real files.
  tFilePtr OpenFile(const std::string& path, const char* mode) override {
    if (mode[0] == 'w') return tFilePtr(std::fopen("/dev/full", "wb"));
    return tLinuxPlatform::OpenFile(path, mode);
  }
  // The reported temporary name is never created, which lets the test find it in the failure
  // message.
  tFilePtr CreateTempBeside(const std::string& path, std::string& tempPath) override {
    tempPath = path + ".never-made";
    return tFilePtr(std::fopen("/dev/full", "wb"));
  }
};

}  // namespace

// Nothing is lost on a full disk. The batch file and the INI file keep their bytes, and no backup,
// temporary file or FileList.txt appears. The log holds the batch failure at [4], the INI failure
// at [6] and the FileList.txt failure at [7]; the last starts with the path followed by ": " and
// the reason.
TEST_F(ConfigActions, AFullDiskLosesNoFile) {
  const std::string batch = "echo {BASEDIR}\n", ini = "[Paths]\nQxDir={BASEDIR}\n";
  WriteFile(Target + "/run.bat", batch);
  WriteFile(Target + "/qx.ini", ini);
  Read("[A]@P@G\n[AA]B@P@T@0@run.bat@\n[AB]I@P@T@0@qx.ini@[Paths]QxDir\n");
  InstallPlatform(std::make_unique<tDiskFullPlatform>());
  std::string critical = RunInstall();
  SelectPersonality(psLinux);
  EXPECT_EQ(critical, "");
  EXPECT_EQ(ReadFile(Target + "/run.bat"), batch);
  EXPECT_EQ(ReadFile(Target + "/qx.ini"), ini);
  EXPECT_FALSE(fs::exists(Target + "/run.ORG"));
  EXPECT_FALSE(fs::exists(Target + "/run.NEW"));
  EXPECT_FALSE(fs::exists(Target + "/FileList.txt"));
  auto lines = Shown();
  EXPECT_EQ(lines[4], "Cannot write temporary batch file " + Target + "/run.bat.never-made");
  EXPECT_EQ(lines[6], "Error: Could not write file");
  // rfind with position 0 only matches at the start, so this checks a prefix.
  EXPECT_EQ(lines[7].rfind("Could not write " + Target + "/FileList.txt: ", 0), 0u) << lines[7];
}

namespace {

// Reading `Path` gives its first `Good` bytes and then a read error, as a failing disk does.
class tReadFailPlatform : public tLinuxPlatform {
 public:
  // Only opens of Path for reading are diverted; Good is the number of bytes they deliver before
  // failing.
  tReadFailPlatform(std::string path, std::size_t good) : Path(std::move(path)), Good(good) {}
  tFilePtr OpenFile(const std::string& path, const char* mode) override {
    if (path != Path || mode[0] != 'r') return tLinuxPlatform::OpenFile(path, mode);
    // The stream owns this state and frees it in its close function.
    auto* state = new tState{testutil::ReadFile(path).substr(0, Good), 0};
    cookie_io_functions_t io{};
    // Once the Good bytes are used up, the read sets EIO and returns -1 instead of 0, so the
    // stream reports an error rather than end of file.
    io.read = [](void* c, char* buf, size_t size) -> ssize_t {
      auto* s = static_cast<tState*>(c);
      if (s->Pos >= s->Data.size()) {
        errno = EIO;
        return -1;
      }
      size_t n = std::min(size, s->Data.size() - s->Pos);
      s->Data.copy(buf, n, s->Pos);
      s->Pos += n;
      return static_cast<ssize_t>(n);
    };
    io.close = [](void* c) {
      delete static_cast<tState*>(c);
      return 0;
    };
    return tFilePtr(fopencookie(state, "r", io));
  }
  struct tState {
    std::string Data;
    std::size_t Pos;
  };
  std::string Path;
  std::size_t Good;
};

}  // namespace

// Good is 30, which delivers "[Paths]\n" (8 bytes), "QxDir={BASEDIR}\n" (16) and "[Later" (6). The
// key is read whole, but the file is not, so it is left byte for byte and the run logs a read
// error.
TEST_F(ConfigActions, AnIniFileThatCouldNotBeReadWholeIsLeftAlone) {
  const std::string original = "[Paths]\nQxDir={BASEDIR}\n[Later]\nX=2\nY=3\n";
  WriteFile(Target + "/qx.ini", original);
  Read("[A]@P@G\n[AA]I@P@T@0@qx.ini@[Paths]QxDir\n");
  // The key comes through; the rest of the file does not.
  InstallPlatform(std::make_unique<tReadFailPlatform>(Target + "/qx.ini", 30));
  std::string critical = RunInstall();
  SelectPersonality(psLinux);
  EXPECT_EQ(critical, "");
  EXPECT_EQ(ReadFile(Target + "/qx.ini"), original) << "every byte stays";
  EXPECT_EQ(Shown(), Join(Join(Header(), {"Updating " + Target + "/qx.ini", "Error: Could not read file"}), Summary(1)));
}

// The link bin/qx.ini points to ../etc/qx.ini. The update lands in etc/qx.ini while the link stays
// a link, and nothing else appears in etc. The file starts with its section, so no blank line is
// added before it.
TEST_F(ConfigActions, AnIniLinkIsWrittenThroughToItsFile) {
  WriteFile(Target + "/etc/qx.ini", "[Paths]\nQxDir={BASEDIR}\n");
  fs::create_directories(Target + "/bin");
  fs::create_symlink("../etc/qx.ini", Target + "/bin/qx.ini");
  Read("[A]@P@G\n[AA]I@P@T@0@bin/qx.ini@[Paths]QxDir\n");
  EXPECT_EQ(RunInstall(), "");
  EXPECT_TRUE(fs::is_symlink(Target + "/bin/qx.ini")) << "still a link";
  EXPECT_EQ(ReadFile(Target + "/etc/qx.ini"), "[Paths]\nqxdir=" + Target + "\n");
  EXPECT_EQ(Shown()[3], "Updating " + Target + "/bin/qx.ini OK");
  for (const auto& e : fs::directory_iterator(Target + "/etc"))
    EXPECT_EQ(e.path().filename(), "qx.ini") << "no file left beside it";
}

// The directory is made read and execute only, so no temporary file can be created beside qx.ini;
// the file itself stays writable and must be rewritten in place.
TEST_F(ConfigActions, AnIniFileInAReadOnlyDirectoryIsRewrittenInPlace) {
  // A directory the installer cannot write binds everyone but the superuser; as root the
  // action runs in a child that has become "nobody".
  constexpr uid_t kNobody = 65534;
  const std::string dir = Target + "/etc";
  WriteFile(dir + "/qx.ini", "; keep\n[Paths]\nQxDir={BASEDIR}\n");
  Read("[A]@P@G\n[AA]I@P@T@0@etc/qx.ini@[Paths]QxDir\n");
  bool root = ::geteuid() == 0;
  // The superuser ignores directory permissions, so the directory and its file are given to
  // nobody, and the action runs in a child that switches to that user.
  if (root) {
    fs::permissions(Tmp.Path, fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    ASSERT_EQ(::chown(Target.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown((dir + "/qx.ini").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
  }
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  if (root) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group is set before the user, because after setuid the child can no longer change its
      // group. Exit code 77 means the switch failed and the test is skipped.
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(77);
      std::string directTry = dir + "/probe";
      // Exit code 78 means the probe could be created, so the directory is still writable and the
      // test would prove nothing.
      if (::open(directTry.c_str(), O_CREAT | O_WRONLY, 0600) >= 0) ::_exit(78);
      ::_exit(RunInstall().empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot become another user here";
    ASSERT_EQ(WEXITSTATUS(status), 0);
  } else {
    EXPECT_EQ(RunInstall(), "");
    EXPECT_EQ(Shown()[3], "Updating " + dir + "/qx.ini OK");
  }
  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_EQ(ReadFile(dir + "/qx.ini"), "; keep\n\n[Paths]\nqxdir=" + Target + "\n");
  // Only qx.ini is in the directory: no temporary file or backup was made beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "nothing made beside it";
}

TEST_F(ConfigActions, Win32BatchFileNamedLikeItsOldTemporaryName) {
  fs::create_directories(Tmp.Path / "c/qx21");
  WriteFile(Tmp / "c/qx21/setup.new", "set QX={BASEDIR}\r\n");
  testutil::tPersonalityScope win(psWin32, "C=" + (Tmp / "c"));
  WriteFile(Tmp / "install.dat", "[A]@P@G\n[AA]B@P@T@0@SETUP.NEW@\n");
  Root = ReadInstallDat("install.dat");
  Root->SetParamValue("QX21\\");
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(ReadFile(Tmp / "c/qx21/setup.new"), "set QX=C:\\QX21\r\n") << "{BASEDIR} without the typed separator";
  EXPECT_EQ(ReadFile(Tmp / "c/qx21/setup.ORG"), "set QX={BASEDIR}\r\n");
  EXPECT_EQ(Shown()[3], "Updating c:\\qx21\\setup.new OK");
  EXPECT_EQ(std::distance(fs::directory_iterator(Tmp.Path / "c/qx21"), fs::directory_iterator()), 4)
      << "the batch file, its backup, FileList.txt and qxinst.log";
}

// A parameter ending in a separator loses it, so "{BASEDIR}/bin" does not become a path with a
// double slash.
TEST_F(ConfigActions, BatchBaseDirHasNoTrailingSeparator) {
  WriteFile(Target + "/run.sh", "cd {BASEDIR}/bin\n");
  Read("[A]@P@G\n[AA]B@P@T@0@run.sh@\n");
  Root->SetParamValue(Target + "/");
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(ReadFile(Target + "/run.sh"), "cd " + Target + "/bin\n");
}

// A directory with the batch file's name fails to open as a file, and it is left empty.
TEST_F(ConfigActions, ADirectoryNamedAsTheBatchFileCannotBeOpened) {
  fs::create_directories(Target + "/run.sh");
  Read("[A]@P@G\n[AA]B@P@T@0@run.sh@\n");
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(Shown()[4], "Cannot open batch file " + Target + "/run.sh");
  EXPECT_TRUE(fs::is_empty(Target + "/run.sh"));
}

namespace {

// The rename that puts a new file in its place fails.
class tNoReplacePlatform : public tLinuxPlatform {
 public:
  // Every replacement fails with EIO.
  bool ReplaceFile(const std::string&, const std::string&) override {
    errno = EIO;
    return false;
  }
};

}  // namespace

// When the final rename fails, run.sh keeps its old text and its line ends in "Error". The backup
// and the temporary file are gone, so run.sh is the only entry left in Target.
TEST_F(ConfigActions, AFailedFinalRenameKeepsTheBatchFileAndLeavesNoTemporaryFile) {
  WriteFile(Target + "/run.sh", "echo {BASEDIR}\n");
  Read("[A]@P@G\n[AA]B@P@T@0@run.sh@\n");
  InstallPlatform(std::make_unique<tNoReplacePlatform>());
  std::string critical = RunInstall();
  SelectPersonality(psLinux);
  EXPECT_EQ(critical, "");
  EXPECT_EQ(ReadFile(Target + "/run.sh"), "echo {BASEDIR}\n");
  EXPECT_EQ(Shown()[3], "Updating " + Target + "/run.sh Error");
  EXPECT_EQ(std::distance(fs::directory_iterator(Target), fs::directory_iterator()), 1)
      << "no backup, no temporary file (and FileList.txt and the log could not be renamed either)";
}
