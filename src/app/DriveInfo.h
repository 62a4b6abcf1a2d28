#pragma once
// What the drive page knows about each drive letter: kind, row text and free space. The
// table is filled lazily, one drive when its row is first shown, and kept for the whole
// program run. No screen involved.

#include <array>
#include <cstdint>
#include <string>

struct tDriveInfo {
  uint8_t Kind = 0;          // index into DriveTypeName
  std::string Text;          // the row text
  bool Valid = false;        // the record has been filled
  int64_t FreeKiB = 0;
  bool Unmeasurable = false; // measured below 1 KiB once; never measured again
};

constexpr int kDriveTypeCount = 12;
extern const char* const DriveTypeName[kDriveTypeCount];

// One record per letter, A: first.
extern std::array<tDriveInfo, 26> DriveInfo;

// Forgets every drive (program start-up).
void ClearDriveInfo();

// The record of `letter`, filled on first use and measured again while it is short of
// `requiredKiB` (unless it could never be measured).
const tDriveInfo& DescribeDrive(char letter, int64_t requiredKiB);

// The free space the drive page reports for a described drive: -1 (unknown) for network
// kinds unless they count as always known, the free KiB otherwise.
int64_t ReportedFreeKiB(const tDriveInfo& info, bool alwaysKnown);

// "available: <unknown>" for -1, otherwise "available: %.1f MiB".
std::string FreeSpaceText(int64_t availableKiB);
// The free-space line shows the error colour while the space is short or unknown.
bool FreeSpaceShort(int64_t availableKiB, int64_t requiredKiB);
// "required: %.1f MiB".
std::string RequiredText(int64_t requiredKiB);

