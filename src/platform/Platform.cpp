// The platform interface's defaults and the choice of the running platform.

#include "platform/Platform.h"

#include <ctime>
#include <memory>

#include "platform/SafeFiles.h"

namespace {

std::unique_ptr<tPlatform>& Current() {
  static std::unique_ptr<tPlatform> current = NewHostPlatform(NativePersonality());
  return current;
}

}  // namespace

std::string tPlatform::EnginePathBeside(const std::string& path, const std::string& name) const {
  auto sep = path.find_last_of(PathSep());
  auto other = IsWin32() ? path.find_last_of(OtherSep()) : std::string::npos;
  if (other != std::string::npos && (sep == std::string::npos || other > sep)) sep = other;
  return sep == std::string::npos ? name : path.substr(0, sep + 1) + name;
}

tPlatform& Platform() { return *Current(); }

void SelectPersonality(tPersonality personality) { Current() = NewHostPlatform(personality); }

void InstallPlatform(std::unique_ptr<tPlatform> platform) { Current() = std::move(platform); }

uint32_t tPlatform::DriveMask() { return 0; }
tDriveKind tPlatform::DriveKind(char) { return dkInvalid; }
std::string tPlatform::VolumeLabel(char) { return std::string(); }
int64_t tPlatform::FreeBytes(int) { return 0; }

bool DosTimeToUnix(uint32_t dosDateTime, std::time_t& t) {
  std::tm tm{};
  tm.tm_sec = int(dosDateTime & 0x1F) * 2;
  tm.tm_min = int(dosDateTime >> 5) & 0x3F;
  tm.tm_hour = int(dosDateTime >> 11) & 0x1F;
  tm.tm_mday = int(dosDateTime >> 16) & 0x1F;
  tm.tm_mon = (int(dosDateTime >> 21) & 0x0F) - 1;
  tm.tm_year = int(dosDateTime >> 25) + 80;
  tm.tm_isdst = -1;
  t = std::mktime(&tm);
  return t != std::time_t(-1);
}

std::string DriveLetters(bool includeCdDrives) {
  std::string letters;
  uint32_t mask = Platform().DriveMask();
  for (char l = 'C'; l <= 'Z'; ++l) {
    if (!(mask & (1u << (l - 'A')))) continue;
    if (!includeCdDrives && Platform().DriveKind(l) == dkCdRom) continue;
    letters += l;
  }
  return letters;
}
