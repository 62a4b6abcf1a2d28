/*
 * Carries out the link-safe file making declared beside it. tSafeTree walks each component below
 * its root with openat on the held parent and O_NOFOLLOW, and caches the last directory it opened.
 * tNewFile takes its own duplicate of such a directory descriptor, writes a temporary file named
 * from kPartialPrefix, the process id and a counter, and renames it over the final name in Commit.
 * A directory opened for creation is swept once of temporaries left by dead processes.
 */
#include "platform/SafeFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct tDirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using tDirPtr = std::unique_ptr<DIR, tDirCloser>;

// A listing of `dir` from its start, without disturbing the descriptor.
tDirPtr ListDir(int dir) {
  // The duplicate is needed because closedir closes the descriptor fdopendir was given, and the
  // caller's descriptor must stay open.
  int copy = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  DIR* d = ::fdopendir(copy);
  if (!d) {
    ::close(copy);
    return nullptr;
  }
  ::rewinddir(d);  // a duplicate shares the position of an earlier listing
  return tDirPtr(d);
}

bool IsSeparator(char c) {
  return c == Platform().PathSep() || (Platform().IsWin32() && c == Platform().OtherSep());
}

// The components of a relative path; "." and empty ones dropped. False on ".." and on a zero
// byte, which the host would take for the end of the name.
bool SplitComponents(const std::string& rel, std::vector<std::string>& parts) {
  std::size_t start = 0;
  // Running i up to rel.size() inclusive flushes the last component; "a//./b" gives {"a","b"}.
  for (std::size_t i = 0; i <= rel.size(); ++i) {
    if (i < rel.size() && !IsSeparator(rel[i])) continue;
    std::string part = rel.substr(start, i - start);
    start = i + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." || part.find('\0') != std::string::npos) return false;
    parts.push_back(part);
  }
  return true;
}

// Why an open of `name` below `parent` without following links failed: ELOOP for a link.
int OpenFailure(int parent, const std::string& name, int err) {
  struct stat st;
  // An O_DIRECTORY open of a link can fail with ENOTDIR instead of ELOOP, so the name is checked
  // with lstat semantics to report links as ELOOP.
  if (err != ELOOP && ::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
    return ELOOP;
  return err;
}

int OpenNoFollow(int parent, const std::string& name) {
  for (;;) {
    int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// Together with the process id, this keeps temporary names unique within one run.
unsigned gTempCounter = 0;

}  // namespace

void tFd::Reset(int fd) {
  if (Fd_ >= 0) ::close(Fd_);
  Fd_ = fd;
}

bool DosTimeToUnix(uint32_t dosDateTime, std::time_t& t) {
  std::tm tm{};
  // DOS time keeps seconds in two-second units, so a field of 29 gives 58 seconds; tm_isdst = -1
  // lets mktime choose daylight saving.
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

mode_t CreationMask() {
  // The mask can only be read by setting it, so it is set to 0 and restored at once.
  mode_t old = ::umask(0);
  ::umask(old);
  return old;
}

// ------------------------------------------------------------------------------ tSafeTree

tSafeTree::tSafeTree(std::string root) : Root_(std::move(root)) {}

int tSafeTree::OpenRoot(bool create, const tMadeHook& made) {
  if (RootFd_.Valid()) return 0;
  if (create) {
    // The root's own path is trusted: its parents are made as plain directories, links followed.
    for (std::size_t i = 1; i <= Root_.size(); ++i) {
      // Each prefix ending before a separator, and the whole root, is made in turn. For
      // "C:\QX21\BIN" the prefix "C:" is skipped, then "C:\QX21" and "C:\QX21\BIN" are made. A
      // MakeDir failure for an existing directory is ignored, and `made` hears only of new ones.
      if (i < Root_.size() && !IsSeparator(Root_[i])) continue;
      std::string prefix = Root_.substr(0, i);
      if (prefix.back() == ':' || IsSeparator(prefix.back())) continue;
      if (Platform().MakeDir(prefix) && made) made(prefix);
    }
  }
  std::string host = Platform().HostPath(Root_);
  if (host.empty()) return ENOENT;
  int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  RootFd_.Reset(fd);
  return 0;
}

int tSafeTree::OpenDir(const std::string& rel, bool create, const tMadeHook& made, int& dir) {
  // A repeated request returns the cached descriptor; any other request closes it, which is why a
  // returned `dir` lasts only until the next call.
  if (rel == LastRel_ && LastFd_.Valid()) {
    dir = LastFd_.Get();
    return 0;
  }
  std::vector<std::string> parts;
  if (!SplitComponents(rel, parts)) return EINVAL;
  if (int rc = OpenRoot(create, made)) return rc;
  LastFd_.Reset();
  LastRel_.clear();
  tFd current;
  int parent = RootFd_.Get();
  std::string path = Root_;
  if (!path.empty() && !IsSeparator(path.back())) path += Platform().PathSep();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string name = parts[i];
    path += (i ? std::string(1, Platform().PathSep()) : std::string()) + name;
    int fd = OpenNoFollow(parent, name);
    int err = fd < 0 ? errno : 0;
    if (err == ENOENT) {
      // Under a case-folding personality a missing name may exist in other case; the real entry
      // name is then used for the open and any mkdir.
      std::string real = ResolveName(parent, name);
      if (real != name) {
        fd = OpenNoFollow(parent, name = real);
        err = fd < 0 ? errno : 0;
      }
    }
    if (err == ENOENT && create) {
      // EEXIST means another process made it between the open and the mkdir, so the open is simply
      // retried; the mode is narrowed by the creation mask.
      if (::mkdirat(parent, name.c_str(), 0777) == 0) {
        if (made) made(path);
      } else if (errno != EEXIST) {
        return errno;
      }
      fd = OpenNoFollow(parent, name);
      err = fd < 0 ? errno : 0;
    }
    if (fd < 0) return OpenFailure(parent, name, err);
    current.Reset(fd);
    parent = fd;
  }
  // For an empty rel the root is duplicated, so LastFd_ owns its own descriptor and resetting it
  // never closes RootFd_.
  if (parts.empty()) current.Reset(::fcntl(RootFd_.Get(), F_DUPFD_CLOEXEC, 0));
  if (!current.Valid()) return errno;
  LastFd_ = std::move(current);
  LastRel_ = rel;
  dir = LastFd_.Get();
  // Swept_ limits the sweep to the first creating open of each rel.
  if (create && Swept_.insert(rel).second) RemovePartials(dir);
  return 0;
}

void tSafeTree::RemovePartials(int dir) {
  tDirPtr list = ListDir(dir);
  if (!list) return;
  const std::string prefix = kPartialPrefix;
  std::vector<std::string> stale;
  // Names are collected first and removed after the listing, so unlinking does not disturb
  // readdir.
  while (dirent* e = ::readdir(list.get())) {
    std::string name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // The writer's process id follows the prefix; a living one may still be writing.
    long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    if (pid <= 0 || pid == ::getpid()) continue;
    // kill with signal 0 only probes; any answer but ESRCH, EPERM for another user's process
    // included, counts as alive and keeps the file.
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    stale.push_back(name);
  }
  for (const auto& name : stale) {
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(dir, name.c_str(), 0);
  }
}

std::string tSafeTree::ResolveName(int dir, const std::string& name) {
  if (!Platform().FoldsNameCase()) return name;
  struct stat st;
  // An exact match wins; otherwise the first entry equal ignoring case, in listing order, is
  // taken.
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
  tDirPtr list = ListDir(dir);
  if (!list) return name;
  while (dirent* e = ::readdir(list.get()))
    if (::strcasecmp(e->d_name, name.c_str()) == 0) return e->d_name;
  return name;
}

int tSafeTree::RemoveFile(const std::string& rel) {
  std::size_t cut = rel.size();
  while (cut > 0 && !IsSeparator(rel[cut - 1])) --cut;
  std::string last = rel.substr(cut);
  // A trailing separator leaves `last` empty, so "a/b/" is refused rather than treated as the
  // directory.
  if (last.empty() || last == "." || last == "..") return EINVAL;
  int dir = -1;
  if (int rc = OpenDir(rel.substr(0, cut), false, nullptr, dir)) return rc;
  std::string name = ResolveName(dir, last);
  struct stat st;
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  return ::unlinkat(dir, name.c_str(), 0) == 0 ? 0 : errno;
}

// ------------------------------------------------------------------------------- tNewFile

int tNewFile::Create(int dir, const std::string& name) {
  Discard();
  // The tree's cached descriptor can be closed by its next OpenDir, so the new file keeps its own
  // duplicate for the rename.
  Dir_.Reset(::fcntl(dir, F_DUPFD_CLOEXEC, 0));
  if (!Dir_.Valid()) return errno;
  Name_ = name;
  for (int attempt = 0; attempt < 100; ++attempt) {
    Temp_ = kPartialPrefix + std::to_string(::getpid()) + "." + std::to_string(++gTempCounter);
    // O_EXCL with O_NOFOLLOW refuses any entry already there, link or file; mode 0600 keeps the
    // content private until Commit sets the final mode.
    int fd = ::openat(Dir_.Get(), Temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      File_.Reset(fd);
      return 0;
    }
    if (errno != EEXIST && errno != EINTR) break;
  }
  int err = errno;
  Dir_.Reset();
  return err;
}

int tNewFile::Write(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // write may store fewer bytes than asked; the loop resumes after them and retries interrupted
    // calls.
    ssize_t n = ::write(File_.Get(), p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    p += n;
    size -= std::size_t(n);
  }
  return 0;
}

int tNewFile::Commit(mode_t mode, std::optional<std::time_t> mtime) {
  if (!File_.Valid()) return EBADF;
  int err = 0;
  // fchmod applies `mode` exactly, unaffected by the creation mask.
  if (::fchmod(File_.Get(), mode) != 0) err = errno;
  if (!err && mtime) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = *mtime;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    if (::futimens(File_.Get(), times) != 0) err = errno;
  }
  // Release hands the descriptor to close so File_ no longer owns it; a close error still aborts
  // the commit, as it can report lost data.
  if (::close(File_.Release()) != 0 && !err) err = errno;
  // renameat replaces the final name in one step, so readers see the old file or the whole new
  // one.
  if (!err && ::renameat(Dir_.Get(), Temp_.c_str(), Dir_.Get(), Name_.c_str()) != 0) err = errno;
  if (err) {
    ::unlinkat(Dir_.Get(), Temp_.c_str(), 0);
  }
  Dir_.Reset();
  Temp_.clear();
  return err;
}

void tNewFile::Discard() {
  if (File_.Valid()) File_.Reset();
  // After Commit, Temp_ is empty and Dir_ closed, so a later Discard or the destructor removes
  // nothing.
  if (Dir_.Valid() && !Temp_.empty()) ::unlinkat(Dir_.Get(), Temp_.c_str(), 0);
  Dir_.Reset();
  Temp_.clear();
}

// --------------------------------------------------------------------------------- others

tFilePtr CreateFreshFile(const std::string& path) {
  std::string host = Platform().HostPath(path);
  if (host.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  ::unlink(host.c_str());  // a leftover or a planted link; unlink never follows
  int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "w+b");
  if (!f) {
    // errno is saved because close and unlink may overwrite the fdopen error the caller should
    // see.
    int err = errno;
    ::close(fd);
    ::unlink(host.c_str());
    errno = err;
    return nullptr;
  }
  return tFilePtr(f);
}
