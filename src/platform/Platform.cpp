#include "platform/Platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/HostPlatform.h"
#include "platform/SafeFiles.h"

namespace {

std::unique_ptr<tPlatform>& Current() {
  static std::unique_ptr<tPlatform> current = std::make_unique<tLinuxPlatform>();
  return current;
}

// Keeps errno of the failing call across the clean-up calls that follow it.
struct tErrnoKeeper {
  int Saved;
  tErrnoKeeper() : Saved(errno) {}
  ~tErrnoKeeper() { errno = Saved; }
};

std::string DirOf(const std::string& hostPath) {
  auto slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

bool StatHost(const std::string& hostPath, struct stat& st) {
  if (hostPath.empty()) {
    errno = ENOENT;
    return false;
  }
  return ::stat(hostPath.c_str(), &st) == 0;
}

// Copies the whole of `in`, whose size was `size` when it was opened, into `out`; kernel
// copy first, plain reads where it is refused.
bool CopyFd(int in, int out, off_t size) {
  for (off_t done = 0;;) {
    // A file that tells its size is complete without a last call that finds its end (one
    // that tells none, as some system files, is read to its end).
    if (size > 0 && done >= size) return true;
    ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n == 0) return true;
    if (n > 0) {
      done += n;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
    break;  // fall back; nothing has been written by a refused call
  }
  std::unique_ptr<char[]> buf(new char[1 << 16]);
  for (;;) {
    ssize_t n = ::read(in, buf.get(), 1 << 16);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf.get() + done, n - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += w;
    }
  }
}

}  // namespace

std::string tPlatform::EnginePathBeside(const std::string& path, const std::string& name) const {
  auto sep = path.find_last_of(PathSep());
  auto other = IsWin32() ? path.find_last_of(OtherSep()) : std::string::npos;
  if (other != std::string::npos && (sep == std::string::npos || other > sep)) sep = other;
  return sep == std::string::npos ? name : path.substr(0, sep + 1) + name;
}

tPlatform& Platform() { return *Current(); }

void SelectPersonality(tPersonality personality) {
  if (personality == psWin32) {
    const char* map = std::getenv(kDriveMapVariable);
    Current() = std::make_unique<tWin32EmuPlatform>(map ? map : "");
  } else {
    Current() = std::make_unique<tLinuxPlatform>();
  }
}

void InstallPlatform(std::unique_ptr<tPlatform> platform) { Current() = std::move(platform); }

std::string tPlatform::ErrorText(int err) { return std::strerror(err); }

tFilePtr tPlatform::OpenFile(const std::string& path, const char* mode) {
  std::string host = HostPath(path);
  if (host.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  return tFilePtr(std::fopen(host.c_str(), mode));
}

tFilePtr tPlatform::CreateTempBeside(const std::string& path, std::string& tempPath) {
  std::string host = HostPath(path);
  if (host.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  std::string temp = DirOf(host) + "/.qxnew.XXXXXX";
  tempPath = EnginePathBeside(path, temp.substr(temp.find_last_of('/') + 1));
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return nullptr;
  struct stat st;
  if (::stat(host.c_str(), &st) == 0) {
    // The owner first: changing it may clear the set-id bits that the mode then restores.
    // Only the superuser may give a file away; anyone else keeps their own.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) errno = 0;
    ::fchmod(fd, st.st_mode & 07777);
  } else {
    ::fchmod(fd, 0666 & ~CreationMask());
  }
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    tErrnoKeeper keep;
    ::close(fd);
    ::unlink(temp.c_str());
    return nullptr;
  }
  // The engine addresses the file by an engine path; a verbatim host name serves both
  // personalities because it lies in the same directory as `path`.
  tempPath = EnginePathBeside(path, temp.substr(temp.find_last_of('/') + 1));
  return tFilePtr(f);
}

bool tPlatform::SyncFile(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  // Files that cannot be synchronised (a device, say) have nothing to wait for.
  return ::fsync(::fileno(file)) == 0 || errno == EINVAL;
}

bool tPlatform::TruncateFile(std::FILE* file, uint64_t size) {
  return std::fflush(file) == 0 && ::ftruncate(::fileno(file), static_cast<off_t>(size)) == 0;
}

namespace {

// `host` with every link resolved; the part that does not exist yet is appended as written.
bool CanonicalHost(const std::string& host, std::string& out) {
  std::string head = host, tail;
  for (;;) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(head.c_str(), nullptr), &std::free);
    if (real) {
      out = real.get();
      if (!tail.empty()) out = (out == "/" ? "" : out) + "/" + tail;
      return true;
    }
    if (errno != ENOENT) return false;
    auto slash = head.find_last_of('/');
    std::string name = slash == std::string::npos ? head : head.substr(slash + 1);
    tail = tail.empty() ? name : name + "/" + tail;
    head = slash == std::string::npos ? "." : slash == 0 ? "/" : head.substr(0, slash);
  }
}

}  // namespace

std::string tPlatform::ResolveLinks(const std::string& path, const std::string& within) {
  std::string host = HostPath(path), real;
  if (host.empty()) {
    errno = ENOENT;
    return std::string();
  }
  if (!CanonicalHost(host, real)) return std::string();
  if (!within.empty()) {
    std::string hostWithin = HostPath(within), root;
    if (hostWithin.empty() || !CanonicalHost(hostWithin, root)) return std::string();
    if (root.size() > 1 && root.back() == '/') root.pop_back();
    bool inside = root == "/" || real == root || real.compare(0, root.size() + 1, root + "/") == 0;
    if (!inside) {
      errno = EXDEV;
      return std::string();
    }
  }
  // A plain name stays as the caller wrote it.
  std::string plain = host[0] == '/' ? host : tPlatform::CurrentDir() + "/" + host;
  while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
  while (real.size() > 1 && real.back() == '/') real.pop_back();
  return real == plain ? path : EnginePathOf(real);
}

bool tPlatform::FileExists(const std::string& path) {
  struct stat st;
  return StatHost(HostPath(path), st) && S_ISREG(st.st_mode);
}

bool tPlatform::DirExists(const std::string& path) {
  struct stat st;
  return StatHost(HostPath(path), st) && S_ISDIR(st.st_mode);
}

bool tPlatform::RemoveDir(const std::string& path) {
  std::string host = HostPath(path);
  if (!host.empty()) return ::rmdir(host.c_str()) == 0;
  errno = ENOENT;
  return false;
}

bool tPlatform::MakeDir(const std::string& path) {
  std::string host = HostPath(path);
  if (host.empty()) {
    errno = ENOENT;
    return false;
  }
  return ::mkdir(host.c_str(), 0777) == 0;
}

bool tPlatform::RemoveFile(const std::string& path) {
  std::string host = HostPath(path);
  if (host.empty()) {
    errno = ENOENT;
    return false;
  }
  return ::unlink(host.c_str()) == 0;
}

bool tPlatform::RenameFile(const std::string& from, const std::string& to) {
  std::string a = HostPath(from), b = HostPath(to);
  if (a.empty() || b.empty()) {
    errno = ENOENT;
    return false;
  }
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the no-replace flag: check first (racy, but no worse than DOS).
  struct stat st;
  if (::lstat(b.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(a.c_str(), b.c_str()) == 0;
}

bool tPlatform::ReplaceFile(const std::string& from, const std::string& to) {
  std::string a = HostPath(from), b = HostPath(to);
  if (a.empty() || b.empty()) {
    errno = ENOENT;
    return false;
  }
  return ::rename(a.c_str(), b.c_str()) == 0;
}

bool tPlatform::CopyFile(const std::string& src, const std::string& dst, bool overwrite, bool writable) {
  std::string from = HostPath(src), to = HostPath(dst);
  if (from.empty() || to.empty()) {
    errno = ENOENT;
    return false;
  }
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    tErrnoKeeper keep;
    if (errno == 0 || S_ISDIR(st.st_mode)) keep.Saved = EISDIR;
    ::close(in);
    return false;
  }
  // A destination that does not exist yet is made under its own name: exclusive creation
  // neither follows a link nor touches a file that is there. Where a file is there, the
  // content goes to a temporary file beside it first, so that a failed copy never leaves a
  // truncated destination behind.
  std::string temp;
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0 && errno == EEXIST && overwrite) {
    temp = DirOf(to) + "/.qxcopy.XXXXXX";
    out = ::mkstemp(temp.data());
  }
  if (out < 0) {
    tErrnoKeeper keep;
    ::close(in);
    return false;
  }
  bool ok = CopyFd(in, out, st.st_size);
  if (ok) {
    ::fchmod(out, (st.st_mode & 07777) | (writable ? S_IWUSR : 0));
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
  }
  {
    tErrnoKeeper keep;
    ::close(in);
    if (::close(out) != 0 && ok) {
      ok = false;
      keep.Saved = errno;
    }
  }
  const std::string& made = temp.empty() ? to : temp;
  if (ok && !temp.empty()) ok = ::rename(temp.c_str(), to.c_str()) == 0;
  if (!ok) {
    // What this copy made goes again: the destination's own name only when it made it.
    tErrnoKeeper keep;
    ::unlink(made.c_str());
  }
  return ok;
}

bool tPlatform::GetAttributes(const std::string& path, uint32_t& attr) {
  struct stat st;
  if (!StatHost(HostPath(path), st)) return false;
  attr = S_ISDIR(st.st_mode) ? faDirectory : faArchive;
  if (!(st.st_mode & S_IWUSR)) attr |= faReadOnly;
  return true;
}

bool tPlatform::SetAttributes(const std::string& path, uint32_t attr) {
  std::string host = HostPath(path);
  struct stat st;
  if (!StatHost(host, st)) return false;
  mode_t mode = st.st_mode & 07777;
  if (attr & faReadOnly)
    mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  return ::chmod(host.c_str(), mode) == 0;
}

bool tPlatform::ClearReadOnly(const std::string& path) {
  std::string host = HostPath(path);
  struct stat st;
  if (!StatHost(host, st)) return false;
  return ::chmod(host.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool tPlatform::CopyPermissions(const std::string& from, const std::string& to) {
  struct stat st;
  if (!StatHost(HostPath(from), st)) return false;
  std::string host = HostPath(to);
  return !host.empty() && ::chmod(host.c_str(), st.st_mode & 07777) == 0;
}

bool tPlatform::SetDosTime(const std::string& path, uint32_t dosDateTime) {
  std::string host = HostPath(path);
  if (host.empty()) {
    errno = ENOENT;
    return false;
  }
  std::time_t t;
  if (!DosTimeToUnix(dosDateTime, t)) {
    errno = EINVAL;
    return false;
  }
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = t;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  return ::utimensat(AT_FDCWD, host.c_str(), times, 0) == 0;
}

bool tPlatform::ChangeDir(const std::string& path) {
  std::string host = HostPath(path);
  if (host.empty()) {
    errno = ENOENT;
    return false;
  }
  return ::chdir(host.c_str()) == 0;
}

std::string tPlatform::CurrentDir() {
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  return cwd ? std::string(cwd.get()) : std::string();
}

int tPlatform::MakeSymLink(const std::string& existing, const std::string& link) {
  std::string host = HostPath(link);
  if (host.empty()) return -ENOENT;
  if (existing.find('\0') != std::string::npos) return -EINVAL;
  return ::symlink(existing.c_str(), host.c_str()) == 0 ? 0 : -errno;
}

uint32_t tPlatform::DriveMask() { return 0; }
tDriveKind tPlatform::DriveKind(char) { return dkInvalid; }
std::string tPlatform::VolumeLabel(char) { return std::string(); }
int64_t tPlatform::FreeBytes(int) { return 0; }

int64_t tPlatform::FreeBytesAt(const std::string& path) {
  std::string host = HostPath(path);
  struct statvfs vfs;
  if (host.empty() || ::statvfs(host.c_str(), &vfs) != 0) return -1;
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
