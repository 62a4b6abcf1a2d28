/*
 * Tests drive listing, row text, free-space measuring and space texts. The fake platform answers
 * from a table and counts how often each drive's free space is read. The fixture installs the fake
 * and clears the cached drive data. TearDown clears that cache again and restores the Linux
 * personality, so no test sees another's drives.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "app/DriveInfo.h"
#include "platform/HostPlatform.h"

namespace {

struct tFakeDrive {
  tDriveKind Kind;
  std::string Label;
  int64_t FreeBytes;
};

// Drives answered from a table; counts how often free space was measured.
class tFakeDrives : public tWin32EmuPlatform {
 public:
  explicit tFakeDrives(std::map<char, tFakeDrive> drives) : tWin32EmuPlatform(""), Drives(std::move(drives)) {}
  uint32_t DriveMask() override {
    uint32_t m = 0;
    // Each letter sets one bit, with 'A' as bit 0.
    for (auto& [l, d] : Drives) m |= 1u << (l - 'A');
    return m;
  }
  tDriveKind DriveKind(char l) override { return Drives.at(l).Kind; }
  std::string VolumeLabel(char l) override { return Drives.at(l).Label; }
  // Drive numbers start at 1, so 1 is 'A'.
  int64_t FreeBytes(int n) override {
    ++Measured[char('A' + n - 1)];
    return Drives.at(char('A' + n - 1)).FreeBytes;
  }
  std::map<char, tFakeDrive> Drives;
  std::map<char, int> Measured;
};

class DriveInfoTest : public ::testing::Test {
 protected:
  tFakeDrives& Install(std::map<char, tFakeDrive> drives) {
    auto p = std::make_unique<tFakeDrives>(std::move(drives));
    Fake = p.get();
    InstallPlatform(std::move(p));
    // Cached descriptions from an earlier platform are dropped.
    ClearDriveInfo();
    return *Fake;
  }
  void TearDown() override {
    ClearDriveInfo();
    SelectPersonality(psLinux);
  }
  tFakeDrives* Fake = nullptr;
};

}  // namespace

TEST_F(DriveInfoTest, LettersFromCToZWithoutCdDrivesUnlessAsked) {
  Install({{'A', {dkFloppy, "", 0}},
           {'C', {dkNtfs, "SYSTEM", 1 << 30}},
           {'D', {dkCdRom, "DISC", 0}},
           {'F', {dkNetwork, "SHARE", 1 << 20}},
           {'Z', {dkExt2, "ROOT", 1 << 20}}});
  // Floppy drive A is never listed, and CD drive D is listed only on request.
  EXPECT_EQ(DriveLetters(false), "CFZ");
  EXPECT_EQ(DriveLetters(true), "CDFZ");
}

TEST_F(DriveInfoTest, RowTextLabelPaddedToTwentyFiveColumns) {
  Install({{'C', {dkNtfs, "SYSTEM", 3 * 1024 * 1024}},
           {'E', {dkExt2, "a label that is far too long for the column", 1536}},
           {'G', {dkJfs, "ODD", 2048}}});
  struct tCase {
    char letter;
    std::string text;
    int64_t freeKiB;
  };
  // The parenthesised label fills 25 columns, and a longer one is cut, losing its closing
  // parenthesis. Free space is in KiB: 3 MiB gives 3072, and both 1536 and 2048 bytes give 2.
  for (const auto& c : {tCase{'C', "C: (SYSTEM)                 NTFS partition", 3072},
                        tCase{'E', "E: (a label that is far too Ext2Fs", 2},
                        tCase{'G', "G: (ODD)                    JFS", 2}}) {
    const tDriveInfo& d = DescribeDrive(c.letter, 0);
    EXPECT_TRUE(d.Valid) << c.letter;
    EXPECT_EQ(d.Text, c.text) << c.letter;
    EXPECT_EQ(d.FreeKiB, c.freeKiB) << c.letter;
  }
}

TEST_F(DriveInfoTest, ShortDriveIsMeasuredAgainUnlessUnmeasurable) {
  auto& fake = Install({{'C', {dkNtfs, "C", 100 * 1024}}, {'D', {dkFat, "D", 0}}});
  // With 100 KiB free and 500 required, the drive is measured again on every look.
  DescribeDrive('C', 500);
  DescribeDrive('C', 500);
  EXPECT_EQ(fake.Measured['C'], 2) << "short of the requirement: measured on every look";
  fake.Drives['C'].FreeBytes = 600 * 1024;
  // Once 600 KiB is measured, the result is cached and a later look reads no more.
  EXPECT_EQ(DescribeDrive('C', 500).FreeKiB, 600);
  DescribeDrive('C', 500);
  EXPECT_EQ(fake.Measured['C'], 3) << "enough space: not measured again";

  // D reports 0 bytes and is marked unmeasurable. It is measured once, and its text stays the
  // same.
  const tDriveInfo& d = DescribeDrive('D', 500);
  EXPECT_TRUE(d.Unmeasurable);
  DescribeDrive('D', 500);
  EXPECT_EQ(fake.Measured['D'], 1);
  EXPECT_EQ(DescribeDrive('D', 500).Text, "D: (D)                      FAT partition") << "text kept";
}

TEST_F(DriveInfoTest, NetworkKindsReportUnknownUnlessAlwaysKnown) {
  for (auto kind : {dkNovell, dkNetwork, dkTvfs, dkNtfs}) {
    tDriveInfo d;
    d.Kind = uint8_t(kind);
    d.FreeKiB = 77;
    bool network = kind != dkNtfs;
    // Free space on network-style kinds is reported as -1 unless the caller asks to always know
    // it.
    EXPECT_EQ(ReportedFreeKiB(d, false), network ? -1 : 77) << "kind " << kind;
    EXPECT_EQ(ReportedFreeKiB(d, true), 77) << "kind " << kind;
  }
}

TEST(FreeSpaceText, FormatsAndShortness) {
  struct tCase {
    int64_t available, required;
    std::string text;
    bool isShort;
  };
  // -1 means unknown and counts as short. KiB are shown as MiB with one decimal, so 1536 gives
  // 1.5. Available space equal to the requirement is not short, and (3 << 31) KiB gives 6291456.0
  // MiB.
  for (const auto& c : {tCase{-1, 0, "available: <unknown>", true}, tCase{0, 0, "available: 0.0 MiB", false},
                        tCase{1536, 2048, "available: 1.5 MiB", true}, tCase{2048, 2048, "available: 2.0 MiB", false},
                        tCase{int64_t(3) << 31, 10, "available: 6291456.0 MiB", false}}) {
    EXPECT_EQ(FreeSpaceText(c.available), c.text) << c.available;
    EXPECT_EQ(FreeSpaceShort(c.available, c.required), c.isShort) << c.available << " vs " << c.required;
  }
  // 2560 KiB is shown as 2.5 MiB.
  EXPECT_EQ(RequiredText(2560), "required: 2.5 MiB");
}
