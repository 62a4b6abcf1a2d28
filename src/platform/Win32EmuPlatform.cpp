// Win32 personality over the Linux host. Drive letters map to host directories; path
// components that do not exist as written match an entry that differs only in case, as on
// a Windows file system; "." and ".." are resolved by name and never climb above a drive's
// root. A path "\\?\/host/dir" names a host directory verbatim (used only for a current
// directory that lies outside every mapped drive).

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "platform/HostPlatform.h"

namespace {

constexpr const char* kVerbatimPrefix = "\\\\?\\";
constexpr const char* kLabelFile = ".volumelabel";

bool IsSep(char c) { return c == '\\' || c == '/'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool HostDirExists(const std::string& dir) {
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The real name of `name` inside host directory `dir`: as written when it exists, else an
// entry equal to it without regard to case, else as written.
std::string MatchComponent(const std::string& dir, const std::string& name) {
  struct stat st;
  std::string exact = dir == "/" ? "/" + name : dir + "/" + name;
  if (::lstat(exact.c_str(), &st) == 0) return name;
  struct tDirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
  };
  std::unique_ptr<DIR, tDirCloser> d(::opendir(dir.c_str()));
  if (!d) return name;
  while (dirent* e = ::readdir(d.get())) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) return e->d_name;
  }
  return name;
}

std::string DefaultDriveMap() {
  const char* home = std::getenv("HOME");
  std::string base = (home && *home) ? home : "/root";
  if (base.size() > 1 && base.back() == '/') base.pop_back();
  return "C=" + base + "/.install32/drive_c;Z=/";
}

}  // namespace

tWin32EmuPlatform::tWin32EmuPlatform(const std::string& driveMap) {
  bool useDefault = driveMap.find('=') == std::string::npos;
  Drives_ = ParseDriveMap(useDefault ? DefaultDriveMap() : driveMap);
  if (useDefault) {
    // The default C: lives under the user's home; make it on first use.
    std::string root = DriveRoot('C');
    for (size_t i = 1; i <= root.size(); ++i)
      if (i == root.size() || root[i] == '/') ::mkdir(root.substr(0, i).c_str(), 0777);
  }
}

std::string tWin32EmuPlatform::DriveRoot(char letter) const {
  letter = Upper(letter);
  for (const auto& d : Drives_)
    if (d.first == letter) return d.second;
  return std::string();
}

char tWin32EmuPlatform::CurrentDrive() const {
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  if (!cwd) return 0;
  std::string host = cwd.get();
  char best = 0;
  size_t bestLen = 0;
  for (const auto& d : Drives_) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(d.second.c_str(), nullptr), &std::free);
    std::string root = real ? real.get() : d.second;
    bool under = host == root || root == "/" ||
                 (host.compare(0, root.size(), root) == 0 && host.size() > root.size() && host[root.size()] == '/');
    if (under && (best == 0 || root.size() > bestLen)) best = d.first, bestLen = root.size();
  }
  return best;
}

std::string tWin32EmuPlatform::CurrentDir() {
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  if (!cwd) return std::string();
  std::string host = cwd.get();
  char drive = CurrentDrive();
  if (!drive) return kVerbatimPrefix + host;
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(DriveRoot(drive).c_str(), nullptr), &std::free);
  std::string root = real ? real.get() : DriveRoot(drive);
  std::string rest = root == "/" ? host.substr(1) : host.substr(std::min(host.size(), root.size() + 1));
  for (char& c : rest)
    if (c == '/') c = '\\';
  return std::string(1, drive) + ":\\" + rest;
}

std::string tWin32EmuPlatform::EnginePathOf(const std::string& hostPath) const { return kVerbatimPrefix + hostPath; }

std::string tWin32EmuPlatform::HostPath(const std::string& path) const {
  // The host's C calls would stop at a NUL byte, after ".." had been resolved by name.
  if (path.find('\0') != std::string::npos) return std::string();
  if (path.compare(0, 4, kVerbatimPrefix) == 0) {
    std::string host = path.substr(4);
    for (char& c : host)
      if (c == '\\') c = '/';
    return host;
  }
  if (path.size() >= 2 && IsSep(path[0]) && IsSep(path[1])) return std::string();  // UNC: no network here

  std::string root;   // host directory the components hang from
  std::string rest;   // path below it
  bool relative = false;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    root = DriveRoot(path[0]);
    if (root.empty()) return std::string();
    rest = path.substr(2);
    // "C:name" is relative to the drive's current directory; this emulation keeps only one
    // current directory, so it counts from the root unless C: is the current drive.
    if (!rest.empty() && !IsSep(rest[0]) && Upper(path[0]) == CurrentDrive()) relative = true;
  } else if (!path.empty() && IsSep(path[0])) {
    char drive = CurrentDrive();
    if (!drive) return std::string();
    root = DriveRoot(drive);
    rest = path;
  } else {
    relative = true;
    rest = path;
  }

  // Components, with "." and ".." resolved by name.
  std::vector<std::string> parts;
  std::string base;  // host directory the parts start from
  if (relative) {
    char drive = CurrentDrive();
    if (drive) {
      // Count the current directory's components too, so ".." stops at the drive's root.
      std::string cur = const_cast<tWin32EmuPlatform*>(this)->CurrentDir();
      root = DriveRoot(drive);
      rest = cur.substr(2) + "\\" + rest;
    } else {
      std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
      root = cwd ? cwd.get() : ".";
    }
  }
  base = root;
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = i;
    while (j < rest.size() && !IsSep(rest[j])) ++j;
    std::string comp = rest.substr(i, j - i);
    i = j + 1;
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(comp);
  }

  std::string host = base;
  bool exists = HostDirExists(base);
  for (const auto& comp : parts) {
    std::string name = exists ? MatchComponent(host, comp) : comp;
    host = (host == "/") ? "/" + name : host + "/" + name;
    if (exists) exists = HostDirExists(host);
  }
  return host;
}

int tWin32EmuPlatform::MakeSymLink(const std::string&, const std::string&) { return -ENOSYS; }

uint32_t tWin32EmuPlatform::DriveMask() {
  uint32_t mask = 0;
  for (const auto& d : Drives_)
    if (HostDirExists(d.second)) mask |= 1u << (d.first - 'A');
  return mask;
}

tDriveKind tWin32EmuPlatform::DriveKind(char letter) {
  std::string root = DriveRoot(letter);
  if (root.empty() || !HostDirExists(root)) return dkInvalid;
  return ClassifyHostDir(root);
}

std::string tWin32EmuPlatform::VolumeLabel(char letter) {
  std::string root = DriveRoot(letter);
  if (root.empty()) return std::string();
  std::ifstream label(root + "/" + kLabelFile);
  std::string line;
  if (label && std::getline(label, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  auto slash = root.find_last_of('/');
  return slash == std::string::npos ? root : root.substr(slash + 1);
}

int64_t tWin32EmuPlatform::FreeBytes(int driveNumber) {
  if (driveNumber < 1 || driveNumber > 26) return 0;
  std::string root = DriveRoot(char('A' + driveNumber - 1));
  struct statvfs vfs;
  if (root.empty() || ::statvfs(root.c_str(), &vfs) != 0) return 0;
  return int64_t(vfs.f_bavail) * int64_t(vfs.f_frsize);
}

std::vector<std::pair<char, std::string>> ParseDriveMap(const std::string& text) {
  std::vector<std::pair<char, std::string>> drives;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string entry = text.substr(start, end - start);
    start = end + 1;
    auto eq = entry.find('=');
    if (eq != 1) continue;
    char letter = entry[0];
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') continue;
    std::string dir = entry.substr(2);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (dir.empty()) continue;
    bool replaced = false;
    for (auto& d : drives)
      if (d.first == letter) d.second = dir, replaced = true;
    if (!replaced) drives.emplace_back(letter, dir);
  }
  return drives;
}

tDriveKind ClassifyHostDir(const std::string& hostDir) {
  struct statfs fs;
  if (::statfs(hostDir.c_str(), &fs) != 0) return dkInvalid;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:  // ext2, ext3, ext4
      return dkExt2;
    case 0x4D44:  // FAT (msdos, vfat)
    case 0x2011BAB0:  // exFAT
      return dkFat;
    case 0x9660:  // ISO 9660
    case 0x15013346:  // UDF
      return dkCdRom;
    case 0x6969:  // NFS
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x517B:  // SMB
    case 0x564C:  // NCP
    case 0x65735546:  // FUSE (sshfs and other remote mounts)
      return dkNetwork;
    case 0x5346544E:  // NTFS
    case 0x7366746E:  // ntfs3
      return dkNtfs;
    case 0xF995E849:  // HPFS
      return dkHpfs;
    case 0x3153464A:  // JFS
      return dkJfs;
    default:
      return dkUnknown;
  }
}
