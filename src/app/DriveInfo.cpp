/*
 * Keeps one cached tDriveInfo per letter in DriveInfo and turns its free space into the drive
 * page's texts. DescribeDrive fills a record the first time its letter is asked for. After that it
 * measures again only while the drive is short of the requirement. ReportedFreeKiB, FreeSpaceText
 * and FreeSpaceShort then decide what the page shows.
 */
#include "app/DriveInfo.h"

#include <cmath>
#include <cstdio>

#include "platform/Platform.h"
#include "strutil/StrUtil.h"

// tDriveInfo::Kind indexes this table, so entries must stay in the order of the kind values.
const char* const DriveTypeName[kDriveTypeCount] = {
    "Floppy",  "FAT partition", "HPFS partition", "invalid", "LAN Novell", "CD rom",
    "Network", "NTFS partition", "unknown",       "TVFS",    "Ext2Fs",     "JFS"};

std::array<tDriveInfo, 26> DriveInfo;

namespace {

constexpr std::size_t kMaxRowText = 80;
constexpr std::size_t kLabelColumns = 25;

int64_t MeasureFreeKiB(char letter) {
  // FreeBytes numbers drives from 1, so 'C' becomes 3.
  int64_t bytes = Platform().FreeBytes(letter - 'A' + 1);
  // Rounds to the nearest KiB: 1536 bytes gives 2, and under 512 bytes gives 0.
  return static_cast<int64_t>(std::llround(static_cast<double>(bytes) / 1024.0));
}

std::string MiB(const char* format, int64_t kib) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, static_cast<double>(kib) / 1024.0);
  return buf;
}

}  // namespace

void ClearDriveInfo() { DriveInfo.fill(tDriveInfo{}); }

const tDriveInfo& DescribeDrive(char letter, int64_t requiredKiB) {
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
  // Anything that is not a letter gets this shared default record, whose Valid is false.
  static tDriveInfo none;
  if (letter < 'A' || letter > 'Z') return none;
  tDriveInfo& d = DriveInfo[letter - 'A'];
  if (!d.Valid) {
    int kind = Platform().DriveKind(letter);
    // Kinds outside the table become dkUnknown, so DriveTypeName is never indexed out of range.
    d.Kind = static_cast<uint8_t>(kind >= 0 && kind < kDriveTypeCount ? kind : dkUnknown);
    std::string label = PadRight("(" + Platform().VolumeLabel(letter) + ")", kLabelColumns);
    d.Text = LimitText(std::string(1, letter) + ": " + label + DriveTypeName[d.Kind], kMaxRowText);
    d.FreeKiB = MeasureFreeKiB(letter);
    d.Unmeasurable = d.FreeKiB < 1;
    d.Valid = true;
  } else if (d.FreeKiB < requiredKiB && !d.Unmeasurable) {
    // Space may have been freed since the last look.
    d.FreeKiB = MeasureFreeKiB(letter);
  }
  return d;
}

int64_t ReportedFreeKiB(const tDriveInfo& info, bool alwaysKnown) {
  // Returning -1 marks the space as unknown.
  if (!alwaysKnown && (info.Kind == dkNovell || info.Kind == dkNetwork || info.Kind == dkTvfs)) return -1;
  return info.FreeKiB;
}

std::string FreeSpaceText(int64_t availableKiB) {
  // 1536 KiB shows as "available: 1.5 MiB".
  return "available: " + (availableKiB == -1 ? std::string("<unknown>") : MiB("%.1f MiB", availableKiB));
}

// An unknown -1 is below any requirement of zero or more, so it also shows as short.
bool FreeSpaceShort(int64_t availableKiB, int64_t requiredKiB) { return availableKiB < requiredKiB; }

std::string RequiredText(int64_t requiredKiB) { return MiB("required: %.1f MiB", requiredKiB); }
