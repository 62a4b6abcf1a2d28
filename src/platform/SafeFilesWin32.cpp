// Safe file making on the Win32 host. Names below the root are opened relative to their
// parent directory's handle (the system's own "open at"), with the option that opens a
// reparse point (symbolic link, junction) itself rather than following it; a reparse point
// found where a directory belongs refuses the walk, and one at a file's name is replaced by
// the rename, never written through. Every directory of the walk stays open without
// sharing deletion, so nothing along it can be renamed away or swapped for a link while it
// is held. New content is written beside its name and renamed over it once complete.
//
// Descriptors (tFd) hold the system handles through the C runtime's descriptor table.

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/SafeFiles.h"
#include "platform/WideText.h"
#include "platform/Win32Errors.h"
#include "platform/Win32Host.h"
// After windows.h: the system's internal file calls.
#include <winternl.h>

using win32::tHandle;

namespace {

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A directory of the walk: others may read and write in it, not rename or remove it.
constexpr ULONG kShareHeld = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ACCESS_MASK kDirAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// A descriptor that owns `h`; -1 (and `h` closed) when the table is full.
int FdOf(HANDLE h) {
  int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), 0);
  if (fd < 0) {
    ::CloseHandle(h);
    errno = EMFILE;
  }
  return fd;
}

int ErrnoOfStatus(NTSTATUS status) { return ErrnoFromWin32(::RtlNtStatusToDosError(status)); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The components of a relative path; "." and empty ones dropped. False on "..", on a zero
// byte, and on a name the system would read as something else (a drive or a stream).
bool SplitComponents(const std::string& rel, std::vector<std::string>& parts) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rel.size(); ++i) {
    if (i < rel.size() && !IsSeparator(rel[i])) continue;
    std::string part = rel.substr(start, i - start);
    start = i + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." || part.find('\0') != std::string::npos || part.find(':') != std::string::npos) return false;
    parts.push_back(part);
  }
  return true;
}

// `name` relative to the directory `dir`, as the system's internal calls take it.
class tRelativeName {
 public:
  tRelativeName(HANDLE dir, const std::string& name) {
    if (!win32::Wide(name, Wide_)) {
      Error = EILSEQ;
    } else if (Wide_.empty() || Wide_.size() > 255) {
      Error = Wide_.empty() ? EINVAL : ENAMETOOLONG;
    }
    Text_.Buffer = Wide_.data();
    Text_.Length = Text_.MaximumLength = USHORT(Wide_.size() * sizeof(wchar_t));
    InitializeObjectAttributes(&Attributes, &Text_, OBJ_CASE_INSENSITIVE, dir, nullptr);
  }
  tRelativeName(const tRelativeName&) = delete;
  tRelativeName& operator=(const tRelativeName&) = delete;

  int Error = 0;
  OBJECT_ATTRIBUTES Attributes;

 private:
  std::wstring Wide_;
  UNICODE_STRING Text_;
};

// Opens (or creates, as `disposition` says) `name` in the directory `dir`, never following a
// reparse point at `name` itself. 0 with `out` set, or an errno.
int OpenAt(HANDLE dir, const std::string& name, ACCESS_MASK access, ULONG share, ULONG disposition, ULONG options,
           HANDLE& out) {
  tRelativeName relative(dir, name);
  if (relative.Error) return relative.Error;
  IO_STATUS_BLOCK io{};
  NTSTATUS status = ::NtCreateFile(&out, access | SYNCHRONIZE, &relative.Attributes, &io, nullptr,
                                   FILE_ATTRIBUTE_NORMAL, share, disposition,
                                   options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
  if (NT_SUCCESS(status)) return 0;
  out = INVALID_HANDLE_VALUE;
  return ErrnoOfStatus(status);
}

// Whether the entry `name` in `dir` is a reparse point, asked by its full name. Wine opens a
// host's symbolic link as its target even when told not to, but lists it as a link.
bool NamesReparsePoint(HANDLE dir, const std::string& name) {
  std::wstring w;
  if (!win32::Wide(name, w)) return false;
  std::vector<wchar_t> buf(32768);
  DWORD n = ::GetFinalPathNameByHandleW(dir, buf.data(), DWORD(buf.size()), VOLUME_NAME_DOS);
  if (n == 0 || n >= buf.size()) return false;
  std::wstring full(buf.data(), n);
  DWORD attr = ::GetFileAttributesW((full + L"\\" + w).c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool BasicInfo(HANDLE h, FILE_BASIC_INFO& info) {
  return ::GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info) != 0;
}

bool IsReparsePoint(HANDLE h) {
  FILE_BASIC_INFO info{};
  return BasicInfo(h, info) && (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Opens the directory `name` in `dir` without following a link. 0 or an errno: ELOOP when
// it is a reparse point, ENOTDIR when it is a file.
int OpenDirAt(HANDLE dir, const std::string& name, bool create, HANDLE& out) {
  int err = OpenAt(dir, name, kDirAccess, kShareHeld, create ? FILE_OPEN_IF : FILE_OPEN, FILE_DIRECTORY_FILE, out);
  if (err == 0) {
    if (IsReparsePoint(out) || NamesReparsePoint(dir, name)) {
      ::CloseHandle(out);
      out = INVALID_HANDLE_VALUE;
      return ELOOP;
    }
    return 0;
  }
  // What stands there: a link (to a file or nowhere) or a file.
  HANDLE probe;
  if (OpenAt(dir, name, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, 0, probe) == 0) {
    bool link = IsReparsePoint(probe) || NamesReparsePoint(dir, name);
    ::CloseHandle(probe);
    return link ? ELOOP : ENOTDIR;
  }
  return err;
}

// Whether `dir` has `name` now; used to tell a directory this walk made from one that was there.
bool Exists(HANDLE dir, const std::string& name) {
  HANDLE probe;
  if (OpenAt(dir, name, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, 0, probe) != 0) return false;
  ::CloseHandle(probe);
  return true;
}

bool SetAttributesOf(HANDLE h, DWORD attributes) {
  FILE_BASIC_INFO info{};
  if (!BasicInfo(h, info)) return false;
  info.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
  return ::SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info) != 0;
}

bool MarkForDeletion(HANDLE h) {
  FILE_DISPOSITION_INFO info{};
  info.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != 0;
}

// Removes the file `name` in `dir` (a link there itself, never its target); a read-only
// file goes too, as on Linux. 0 or an errno.
int RemoveAt(HANDLE dir, const std::string& name, bool filesOnly) {
  HANDLE h;
  if (int err = OpenAt(dir, name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll, FILE_OPEN, 0, h))
    return err;
  tHandle file(h);
  FILE_BASIC_INFO info{};
  if (!BasicInfo(h, info)) return win32::LastErrno();
  bool link = (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || NamesReparsePoint(dir, name);
  if ((info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !link) return EISDIR;
  if (filesOnly && link) return ELOOP;
  if ((info.FileAttributes & FILE_ATTRIBUTE_READONLY) &&
      !SetAttributesOf(h, info.FileAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY)))
    return win32::LastErrno();
  return MarkForDeletion(h) ? 0 : win32::LastErrno();
}

// Renames the open file `h` to `name` in `dir`, replacing what is there. 0 or an errno.
int RenameInto(HANDLE h, HANDLE dir, const std::string& name) {
  std::wstring w;
  if (!win32::Wide(name, w)) return EILSEQ;
  std::vector<unsigned char> buf(sizeof(FILE_RENAME_INFORMATION) + w.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(buf.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = dir;
  info->FileNameLength = ULONG(w.size() * sizeof(wchar_t));
  std::copy(w.begin(), w.end(), info->FileName);
  IO_STATUS_BLOCK io{};
  NTSTATUS status = ::NtSetInformationFile(h, &io, info, ULONG(buf.size()), FileRenameInformation);
  return NT_SUCCESS(status) ? 0 : ErrnoOfStatus(status);
}

// Takes the read-only attribute off the file `name` in `dir` so that a rename may replace
// it; false when there is no such plain file.
bool MakeReplaceable(HANDLE dir, const std::string& name) {
  HANDLE h;
  if (OpenAt(dir, name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll, FILE_OPEN, FILE_NON_DIRECTORY_FILE,
             h) != 0)
    return false;
  tHandle file(h);
  FILE_BASIC_INFO info{};
  if (!BasicInfo(h, info) || !(info.FileAttributes & FILE_ATTRIBUTE_READONLY)) return false;
  return SetAttributesOf(h, info.FileAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
}

// True while the process `pid` lives (or cannot be asked).
bool ProcessLives(unsigned long pid) {
  tHandle process(::OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid)));
  if (!process.Valid()) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  return ::WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

std::atomic<unsigned> gTempCounter{0};

}  // namespace

void tFd::Reset(int fd) {
  if (Fd_ >= 0) ::_close(Fd_);
  Fd_ = fd;
}

// Modes are POSIX words on every host; the Win32 file systems keep only whether a file is
// writable, which the read-only attribute tells.
mode_t CreationMask() { return 0; }

// ------------------------------------------------------------------------------ tSafeTree

tSafeTree::tSafeTree(std::string root) : Root_(std::move(root)) {}

int tSafeTree::OpenRoot(bool create, const tMadeHook& made) {
  if (RootFd_.Valid()) return 0;
  if (create) {
    // The root's own path is trusted: its parents are made as plain directories, links followed.
    for (std::size_t i = 1; i <= Root_.size(); ++i) {
      if (i < Root_.size() && !IsSeparator(Root_[i])) continue;
      std::string prefix = Root_.substr(0, i);
      if (prefix.back() == ':' || IsSeparator(prefix.back())) continue;
      if (Platform().MakeDir(prefix) && made) made(prefix);
    }
  }
  std::wstring w;
  if (!win32::Wide(Platform().HostPath(Root_), w) || w.empty()) return errno ? errno : ENOENT;
  HANDLE h = ::CreateFileW(w.c_str(), kDirAccess, kShareHeld, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                           nullptr);
  if (h == INVALID_HANDLE_VALUE) return win32::LastErrno();
  FILE_BASIC_INFO info{};
  if (!BasicInfo(h, info) || !(info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::CloseHandle(h);
    return ENOTDIR;
  }
  int fd = FdOf(h);
  if (fd < 0) return errno;
  RootFd_.Reset(fd);
  return 0;
}

int tSafeTree::OpenDir(const std::string& rel, bool create, const tMadeHook& made, int& dir) {
  if (rel == LastRel_ && LastFd_.Valid()) {
    dir = LastFd_.Get();
    return 0;
  }
  std::vector<std::string> parts;
  if (!SplitComponents(rel, parts)) return EINVAL;
  if (int rc = OpenRoot(create, made)) return rc;
  LastFd_.Reset();
  LastRel_.clear();
  // Every directory along the way stays held until the walk has its last one.
  std::vector<tHandle> held;
  HANDLE parent = HandleOf(RootFd_.Get());
  std::string path = Root_;
  if (!path.empty() && !IsSeparator(path.back())) path += '\\';
  for (std::size_t i = 0; i < parts.size(); ++i) {
    path += (i ? "\\" : "") + parts[i];
    bool existed = create && Exists(parent, parts[i]);
    HANDLE h;
    if (int err = OpenDirAt(parent, parts[i], create, h)) return err;
    held.emplace_back(h);
    if (create && !existed && made) made(path);
    parent = h;
  }
  HANDLE last;
  if (!::DuplicateHandle(::GetCurrentProcess(), parent, ::GetCurrentProcess(), &last, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
    return win32::LastErrno();
  int fd = FdOf(last);
  if (fd < 0) return errno;
  LastFd_.Reset(fd);
  LastRel_ = rel;
  dir = LastFd_.Get();
  if (create && Swept_.insert(rel).second) RemovePartials(dir);
  return 0;
}

void tSafeTree::RemovePartials(int dir) {
  HANDLE h = HandleOf(dir);
  const std::string prefix = kPartialPrefix;
  std::vector<std::string> stale;
  alignas(8) unsigned char buf[16384];
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  while (::GetFileInformationByHandleEx(h, kind, buf, sizeof buf)) {
    kind = FileIdBothDirectoryInfo;
    for (std::size_t at = 0;;) {
      const auto* e = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buf + at);
      std::string name = win32::Narrow(e->FileName, e->FileNameLength / sizeof(wchar_t));
      if (name.compare(0, prefix.size(), prefix) == 0 && !(e->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(e->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // The writer's process id follows the prefix; a living one may still be writing.
        unsigned long pid = std::strtoul(name.c_str() + prefix.size(), nullptr, 10);
        if (pid != 0 && pid != ::GetCurrentProcessId() && !ProcessLives(pid)) stale.push_back(name);
      }
      if (e->NextEntryOffset == 0) break;
      at += e->NextEntryOffset;
    }
  }
  for (const auto& name : stale) RemoveAt(h, name, true);
}

std::string tSafeTree::ResolveName(int, const std::string& name) {
  return name;  // the file system itself finds a name without regard to case
}

int tSafeTree::RemoveFile(const std::string& rel) {
  std::size_t cut = rel.size();
  while (cut > 0 && !IsSeparator(rel[cut - 1])) --cut;
  std::string last = rel.substr(cut);
  if (last.empty() || last == "." || last == ".." || last.find(':') != std::string::npos) return EINVAL;
  int dir = -1;
  if (int rc = OpenDir(rel.substr(0, cut), false, nullptr, dir)) return rc;
  return RemoveAt(HandleOf(dir), last, false);
}

// ------------------------------------------------------------------------------- tNewFile

int tNewFile::Create(int dir, const std::string& name) {
  Discard();
  HANDLE copy;
  if (!::DuplicateHandle(::GetCurrentProcess(), HandleOf(dir), ::GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
    return win32::LastErrno();
  int dirFd = FdOf(copy);
  if (dirFd < 0) return errno;
  Dir_.Reset(dirFd);
  Name_ = name;
  int err = EEXIST;
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    Temp_ = kPartialPrefix + std::to_string(::GetCurrentProcessId()) + "." + std::to_string(++gTempCounter);
    HANDLE h;
    err = OpenAt(HandleOf(Dir_.Get()), Temp_,
                 GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, FILE_CREATE,
                 FILE_NON_DIRECTORY_FILE, h);
    if (err == 0) {
      int fd = FdOf(h);
      if (fd < 0) {
        err = errno;
        break;
      }
      File_.Reset(fd);
      return 0;
    }
  }
  Dir_.Reset();
  Temp_.clear();
  return err;
}

int tNewFile::Write(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    DWORD piece = DWORD(std::min<std::size_t>(size, 1u << 30)), done = 0;
    if (!::WriteFile(HandleOf(File_.Get()), p, piece, &done, nullptr)) return win32::LastErrno();
    if (done == 0) return EIO;
    p += done;
    size -= done;
  }
  return 0;
}

int tNewFile::Commit(mode_t mode, std::optional<std::time_t> mtime) {
  if (!File_.Valid()) return EBADF;
  HANDLE h = HandleOf(File_.Get());
  int err = 0;
  if (mtime) {
    FILETIME ft = win32::UnixToFileTime(*mtime);
    if (!::SetFileTime(h, nullptr, &ft, &ft)) err = win32::LastErrno();
  }
  if (!err && !(mode & 0222) && !SetAttributesOf(h, FILE_ATTRIBUTE_READONLY)) err = win32::LastErrno();
  if (!err) {
    err = RenameInto(h, HandleOf(Dir_.Get()), Name_);
    if (err == EACCES && MakeReplaceable(HandleOf(Dir_.Get()), Name_)) err = RenameInto(h, HandleOf(Dir_.Get()), Name_);
  }
  if (err) MarkForDeletion(h);  // the temporary file goes when it is closed
  File_.Reset();
  Dir_.Reset();
  Temp_.clear();
  return err;
}

void tNewFile::Discard() {
  if (File_.Valid()) {
    MarkForDeletion(HandleOf(File_.Get()));
    File_.Reset();
  }
  Dir_.Reset();
  Temp_.clear();
}

// --------------------------------------------------------------------------------- others

int OpenForReading(const std::string& path, uint64_t& size) {
  std::wstring w;
  if (!win32::Wide(Platform().HostPath(path), w)) return -1;
  HANDLE h = ::CreateFileW(w.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD attr = ::GetFileAttributesW(w.c_str());
    errno = (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) ? EISDIR : win32::LastErrno();
    return -1;
  }
  LARGE_INTEGER length;
  if (!::GetFileSizeEx(h, &length)) {
    errno = win32::LastErrno();
    ::CloseHandle(h);
    return -1;
  }
  size = uint64_t(length.QuadPart);
  return FdOf(h);
}

tFilePtr CreateFreshFile(const std::string& path) {
  std::wstring w;
  if (!win32::Wide(Platform().HostPath(path), w) || w.empty()) {
    if (w.empty()) errno = ENOENT;
    return nullptr;
  }
  ::DeleteFileW(w.c_str());  // a leftover or a planted link; the link itself goes, not its target
  HANDLE h = ::CreateFileW(w.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    errno = win32::LastErrno();
    return nullptr;
  }
  int fd = FdOf(h);
  if (fd < 0) return nullptr;
  std::FILE* f = ::_fdopen(fd, "w+b");
  if (!f) {
    int err = errno;
    ::_close(fd);
    ::DeleteFileW(w.c_str());
    errno = err;
  }
  return tFilePtr(f);
}
