#include <gtest/gtest.h>

#include "installtree/RunTestSupport.h"
#include "platform/HostPlatform.h"

using testutil::ReadFile;
using testutil::WriteFile;
namespace fs = testutil::fs;

using ConfigActions = tRunFixture;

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
    WriteFile(Target + "/" + c.file, "; keep me\n[Paths]\nOther=1\nQxDir=" + c.value + "\n[Later]\nX=2\n");
    Read("[A]@P@G\n[AA]I@P@T@0@" + c.file + "@[Paths]QxDir\n");
    Root->NameCase = c.nameCase;
    Collector.Log = tLogLines();
    EXPECT_EQ(RunInstall(), "");
    // The key arrives lower-cased from install.dat and replaces the old spelling.
    EXPECT_EQ(ReadFile(Target + "/" + c.file),
              "; keep me\n\n[Paths]\nOther=1\nqxdir=" + c.expected + "\n\n[Later]\nX=2\n")
        << c.value;
    EXPECT_EQ(Shown()[3], "Updating " + Target + "/" + c.file + " OK") << c.value;
  }
}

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
    EXPECT_EQ(lines.back(), "Thank you for using Orvane!");
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.message), lines.end()) << c.arg2;
    EXPECT_EQ(ReadFile(Target + "/qx.ini"), original) << c.arg2;
  }
}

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

TEST_F(ConfigActions, ABatchFileWithoutPlaceholderIsStillRewritten) {
  WriteFile(Target + "/run.bat", "@echo off\r\necho hi\r\n");
  Read("[A]@P@G\n[AA]B@P@T@0@run.bat@\n");
  EXPECT_EQ(RunInstall(), "");
  EXPECT_EQ(ReadFile(Target + "/run.bat"), "@echo off\necho hi\n");
  EXPECT_EQ(ReadFile(Target + "/run.ORG"), "@echo off\r\necho hi\r\n");
}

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
  tFilePtr OpenFile(const std::string& path, const char* mode) override {
    if (mode[0] == 'w') return tFilePtr(std::fopen("/dev/full", "wb"));
    return tLinuxPlatform::OpenFile(path, mode);
  }
  tFilePtr CreateTempBeside(const std::string& path, std::string& tempPath) override {
    tempPath = path + ".never-made";
    return tFilePtr(std::fopen("/dev/full", "wb"));
  }
};

}  // namespace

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
  EXPECT_EQ(lines[7].rfind("Could not write " + Target + "/FileList.txt: ", 0), 0u) << lines[7];
}
