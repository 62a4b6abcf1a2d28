// lnkhelp.dll: finds the current user's Start Menu folder and writes shell link (.lnk)
// files. This build serves the Win32 emulation: it is handed Win32 paths and reaches the
// host's files only through the path mapper that the loading program passes in with
// IcoSetPathMapper. Without a mapper every call fails cleanly.
//
// The link written (all numbers little-endian, strings in the ANSI form, as bytes):
//   ShellLinkHeader  76 bytes: size 0x4C, CLSID 00021401-0000-0000-C000-000000000046,
//                    flags HasLinkInfo | HasWorkingDir (| HasRelativePath on the same
//                    drive), the target's attributes, size and times when it exists (zero
//                    otherwise), ShowCommand SW_SHOWNORMAL
//   LinkInfo         VolumeIDAndLocalBasePath: VolumeID (DRIVE_FIXED, serial 0, empty
//                    label), LocalBasePath = the target, empty CommonPathSuffix
//   StringData       RELATIVE_PATH (from the link's folder), WORKING_DIR (target's folder)
//   ExtraData        terminal block only

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#define LNK_EXPORT extern "C" __attribute__((visibility("default")))

// Maps a Win32 path to a host path: returns the host path's length, 0 when it has none. A
// result of hostPathSize or more means the buffer was too small and holds nothing of use.
using tPathMapper = int (*)(const char* win32Path, char* hostPath, int hostPathSize);

namespace {

constexpr const char* kStartMenuVariable = "INSTALL32_STARTMENU";
constexpr std::size_t kMaxPath = 4096;  // far beyond any Win32 path; keeps every count in 16 bits

// LinkFlags
constexpr uint32_t kHasLinkInfo = 0x02;
constexpr uint32_t kHasRelativePath = 0x08;
constexpr uint32_t kHasWorkingDir = 0x10;
// FileAttributes
constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kSwShowNormal = 1;
constexpr uint32_t kDriveFixed = 3;
constexpr uint32_t kLinkInfoHeaderSize = 0x1C;
constexpr uint32_t kVolumeIdHeaderSize = 0x10;
constexpr uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

tPathMapper Mapper = nullptr;
std::string StartMenuAnswer;  // what the last IcoInit returned; lives until the next call

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Backslashes only and no trailing separator; a drive root stays "X:".
std::string Normalized(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

// "X:" or "X:\..." after Normalized: a full path on a drive.
bool IsFullDrivePath(const std::string& path) {
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         (path.size() == 2 || path[2] == '\\') && path.size() <= kMaxPath;
}

// The host path of a Win32 path; "" when the mapper gives none or not an absolute one.
std::string HostOf(const std::string& win32Path) {
  if (!Mapper) return std::string();
  std::vector<char> buf(kMaxPath);
  int n = Mapper(win32Path.c_str(), buf.data(), int(buf.size()));
  if (n > 0 && std::size_t(n) >= buf.size()) {
    if (n > (1 << 16)) return std::string();
    buf.resize(std::size_t(n) + 1);
    n = Mapper(win32Path.c_str(), buf.data(), int(buf.size()));
    if (n > 0 && std::size_t(n) >= buf.size()) return std::string();
  }
  if (n <= 0 || buf[0] != '/') return std::string();
  return std::string(buf.data(), std::size_t(n));
}

bool IsHostDir(const std::string& hostPath) {
  struct stat st;
  return !hostPath.empty() && ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string UserName() {
  const char* user = std::getenv("USER");
  std::string name = user ? user : "";
  // A name that would leave the Users folder is no name.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/:") != std::string::npos)
    return "user";
  return name;
}

// Makes every missing level of `dir` below its drive's root, which must exist.
bool EnsureDir(const std::string& dir) {
  if (!IsHostDir(HostOf(dir.substr(0, 2) + "\\"))) return false;
  for (std::size_t i = 3; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '\\') continue;
    std::string host = HostOf(dir.substr(0, i));
    if (host.empty()) return false;
    if (IsHostDir(host)) continue;
    if (::mkdir(host.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (!IsHostDir(host)) return false;
  }
  return true;
}

std::string FindStartMenu() {
  const char* configured = std::getenv(kStartMenuVariable);
  std::string dir = (configured && *configured)
                        ? std::string(configured)
                        : "C:\\Users\\" + UserName() + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu";
  dir = Normalized(dir);
  if (!IsFullDrivePath(dir) || !EnsureDir(dir)) return std::string();
  // A user's Start Menu always has its Programs folder; set up the emulated one alike.
  EnsureDir(dir + "\\Programs");
  dir[0] = Upper(dir[0]);
  return dir;
}

// Path components after the drive, without empty and "." ones.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t i = 2;
  while (i < path.size()) {
    std::size_t j = path.find('\\', i + 1);
    if (j == std::string::npos) j = path.size();
    std::string comp = path.substr(i + 1, j - i - 1);
    if (!comp.empty() && comp != ".") parts.push_back(comp);
    i = j;
  }
  return parts;
}

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// The target seen from the folder `from` ("..\bin\x.exe", ".\x.exe"); "" across drives.
std::string RelativePath(const std::string& from, const std::string& target) {
  if (Upper(from[0]) != Upper(target[0])) return std::string();
  std::vector<std::string> a = Components(from), b = Components(target);
  if (b.empty()) return std::string();
  std::size_t common = 0;
  while (common < a.size() && common + 1 < b.size() && SameNoCase(a[common], b[common])) ++common;
  std::string rel;
  if (common == a.size()) rel = ".\\";
  for (std::size_t i = common; i < a.size(); ++i) rel += "..\\";
  for (std::size_t i = common; i < b.size(); ++i) rel += (i > common ? "\\" : "") + b[i];
  return rel;
}

struct tTargetInfo {
  uint32_t Attributes = 0;
  uint32_t Size = 0;
  uint64_t AccessTime = 0, WriteTime = 0;  // FILETIME: 100 ns since 1601-01-01 UTC
};

uint64_t FileTime(const struct timespec& t) {
  constexpr int64_t kSecondsTo1970 = 11644473600;
  if (t.tv_sec < -kSecondsTo1970) return 0;
  return uint64_t(t.tv_sec + kSecondsTo1970) * 10000000u + uint64_t(t.tv_nsec / 100);
}

// What the header says about the target; all zero when it does not exist (yet).
tTargetInfo InfoOf(const std::string& target) {
  tTargetInfo info;
  std::string host = HostOf(target);
  struct stat st;
  if (host.empty() || ::stat(host.c_str(), &st) != 0) return info;
  info.Attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if ((st.st_mode & 0222) == 0) info.Attributes |= kAttrReadOnly;
  if (S_ISREG(st.st_mode)) info.Size = uint32_t(uint64_t(st.st_size) & 0xFFFFFFFFu);
  info.AccessTime = FileTime(st.st_atim);
  info.WriteTime = FileTime(st.st_mtim);
  return info;
}

class tBytes {
 public:
  void U16(uint32_t v) { Put(v, 2); }
  void U32(uint32_t v) { Put(v, 4); }
  void U64(uint64_t v) { Put(v, 8); }
  void Raw(const uint8_t* p, std::size_t n) { Data.insert(Data.end(), p, p + n); }
  void Sz(const std::string& s) {  // zero-terminated
    Data.insert(Data.end(), s.begin(), s.end());
    Data.push_back(0);
  }
  void Counted(const std::string& s) {  // StringData entry: character count, no terminator
    U16(uint32_t(s.size()));
    Data.insert(Data.end(), s.begin(), s.end());
  }
  std::vector<uint8_t> Data;

 private:
  void Put(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) Data.push_back(uint8_t(v >> (8 * i)));
  }
};

std::vector<uint8_t> BuildLink(const std::string& link, const std::string& target, const tTargetInfo& info) {
  std::string linkDir = link.substr(0, link.find_last_of('\\'));
  std::string workDir = target.substr(0, target.find_last_of('\\'));
  if (workDir.size() == 2) workDir += '\\';  // the root keeps its separator
  std::string relative = RelativePath(linkDir, target);

  tBytes out;
  out.U32(0x4C);
  out.Raw(kLinkClsid, sizeof kLinkClsid);
  out.U32(kHasLinkInfo | kHasWorkingDir | (relative.empty() ? 0 : kHasRelativePath));
  out.U32(info.Attributes);
  out.U64(0);  // creation time: the host does not keep one
  out.U64(info.AccessTime);
  out.U64(info.WriteTime);
  out.U32(info.Size);
  out.U32(0);  // icon index
  out.U32(kSwShowNormal);
  out.U16(0);  // hot key
  out.U16(0);  // reserved
  out.U32(0);
  out.U32(0);

  const uint32_t volumeIdSize = kVolumeIdHeaderSize + 1;  // empty label
  const uint32_t basePathOffset = kLinkInfoHeaderSize + volumeIdSize;
  const uint32_t suffixOffset = basePathOffset + uint32_t(target.size()) + 1;
  out.U32(suffixOffset + 1);  // LinkInfoSize
  out.U32(kLinkInfoHeaderSize);
  out.U32(1);  // VolumeIDAndLocalBasePath
  out.U32(kLinkInfoHeaderSize);
  out.U32(basePathOffset);
  out.U32(0);  // no network path
  out.U32(suffixOffset);
  out.U32(volumeIdSize);
  out.U32(kDriveFixed);
  out.U32(0);  // serial number
  out.U32(kVolumeIdHeaderSize);
  out.Sz("");
  out.Sz(target);
  out.Sz("");  // CommonPathSuffix

  if (!relative.empty()) out.Counted(relative);
  out.Counted(workDir);
  out.U32(0);  // terminal block
  return std::move(out.Data);
}

// Writes a new file in the folder of `hostPath` and renames it into place, so that a link
// is there whole or not at all.
bool WriteWhole(const std::string& hostPath, const std::vector<uint8_t>& bytes) {
  std::string dir = hostPath.substr(0, hostPath.find_last_of('/'));  // absolute: there is one
  if (dir.empty()) dir = "/";
  if (!IsHostDir(dir)) return false;
  std::string temp = dir + "/.lnkhelp.XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0644) == 0;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += std::size_t(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), hostPath.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool CreateLink(const char* linkArg, const char* targetArg) {
  if (!linkArg || !targetArg) return false;
  std::string link = Normalized(linkArg), target = Normalized(targetArg);
  if (!IsFullDrivePath(link) || link.size() == 2 || !IsFullDrivePath(target) || target.size() == 2)
    return false;
  std::string hostLink = HostOf(link);
  if (hostLink.empty()) return false;
  return WriteWhole(hostLink, BuildLink(link, target, InfoOf(target)));
}

}  // namespace

LNK_EXPORT void IcoSetPathMapper(tPathMapper map) { Mapper = map; }

LNK_EXPORT const char* IcoInit(void) {
  try {
    StartMenuAnswer = FindStartMenu();
  } catch (...) {
    StartMenuAnswer.clear();
  }
  return StartMenuAnswer.c_str();
}

LNK_EXPORT unsigned char IcoCreateLink(const char* link, const char* target) {
  try {
    return CreateLink(link, target) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
