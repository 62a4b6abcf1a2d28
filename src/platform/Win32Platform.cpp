// The real Win32 host: personality, file services, drives and the pieces of the host that
// are not files (the program's directory, stop events, reading lines).

#include "platform/Win32Platform.h"
#include "platform/Win32Stream.h"

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <memory>

#include "platform/SafeFiles.h"
#include "platform/StopSignals.h"
#include "platform/WideText.h"
#include "platform/Win32Errors.h"
#include "platform/Win32Host.h"

// ------------------------------------------------------------------------ conversions

namespace win32 {

// Rejects an embedded NUL as well as invalid UTF-8, both with EILSEQ. A NUL would cut the name
// short at the wide call.
bool Wide(const std::string& text, std::wstring& out) {
  std::u16string wide;
  if (text.find('\0') != std::string::npos || !Utf8ToUtf16(text, wide)) {
    errno = EILSEQ;
    return false;
  }
  // The element-by-element copy from char16_t to wchar_t loses nothing, because the assertion
  // below fixes both at 16 bits.
  out.assign(wide.begin(), wide.end());
  return true;
}

// The reinterpret_cast is valid only because of the size assertion below. Each wchar_t is read as
// one UTF-16 unit.
std::string Narrow(const wchar_t* text, std::size_t length) {
  return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

// Passes the thread's last system error through the table. For example, 5 becomes EACCES, and a
// code not in the table, say 1000, becomes 0x10000 + 1000 = 66536.
int LastErrno() { return ErrnoFromWin32(::GetLastError()); }

// Always answers false, so a call site can read `return Call() || Fail();` and errno is set only
// when Call fails.
bool Fail() {
  errno = LastErrno();
  return false;
}

}  // namespace win32

using win32::Fail;
using win32::Narrow;
using win32::tHandle;
using win32::UnixToFileTime;
using win32::Wide;

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the wide API takes UTF-16");

// Handles opened with this mode let other openers read, write, rename or delete the file while it
// is open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Keeps errno of the failing call across the clean-up calls that follow it.
struct tErrnoKeeper {
  // Built right after the failing call, so its destructor puts that errno back after the clean-up
  // calls have overwritten it.
  int Saved;
  tErrnoKeeper() : Saved(errno) {}
  ~tErrnoKeeper() { errno = Saved; }
};

DWORD Attributes(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

// Attributes of `path`; false with errno set when it cannot be read.
bool AttributesOf(const std::string& path, DWORD& attr) {
  std::wstring w;
  if (!Wide(path, w)) return false;
  attr = Attributes(w);
  // Fail runs only when the attributes could not be read, so a readable path leaves errno
  // untouched.
  return attr != INVALID_FILE_ATTRIBUTES || Fail();
}

bool SetReadOnly(const std::wstring& path, bool readOnly) {
  DWORD attr = Attributes(path);
  if (attr == INVALID_FILE_ATTRIBUTES) return Fail();
  // Only the read-only bit changes; every other attribute bit is written back as it was.
  DWORD want = readOnly ? (attr | FILE_ATTRIBUTE_READONLY) : (attr & ~DWORD(FILE_ATTRIBUTE_READONLY));
  // The directory bit is dropped from the value written, so a directory always goes on to the
  // write below.
  want &= ~DWORD(FILE_ATTRIBUTE_DIRECTORY);
  // Nothing to change means no system call and no error.
  if (want == attr) return true;
  // An all-zero value is written as FILE_ATTRIBUTE_NORMAL. For example, a file whose only
  // attribute was READONLY (0x1) comes to 0 when cleared.
  return ::SetFileAttributesW(path.c_str(), want ? want : FILE_ATTRIBUTE_NORMAL) || Fail();
}

// Moves `from` over `to`. A read-only `to` loses that attribute first, since a rename over a
// read-only file is refused here but allowed on Linux.
bool MoveOver(const std::wstring& from, const std::wstring& to) {
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  // Saved before Attributes runs, because that call can replace the last error.
  DWORD err = ::GetLastError();
  DWORD attr = Attributes(to);
  // Retries only for access denied on an existing, read-only, non-directory target, and only once
  // its read-only bit has actually been cleared.
  if (err == ERROR_ACCESS_DENIED && attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY) &&
      !(attr & FILE_ATTRIBUTE_DIRECTORY) && SetReadOnly(to, false)) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    err = ::GetLastError();
    // The second move failed, so the target gets its read-only bit back and stays as it was.
    SetReadOnly(to, true);
  }
  ::SetLastError(err);
  return Fail();
}

// The directory part of `path` with its separator; empty for a bare name.
std::wstring DirPart(const std::wstring& path) {
  // For example, "C:\a\b.txt" gives "C:\a\", "C:b.txt" gives "C:", and "b.txt" gives "".
  std::size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return path.size() >= 2 && path[1] == L':' ? path.substr(0, 2) : std::wstring();
  return path.substr(0, cut + 1);
}

// `prefix`, our process id and a number not used before by this process.
std::wstring UniqueName(const wchar_t* prefix) {
  // Atomic, so threads racing here still get distinct numbers; the process id keeps other
  // processes apart. A name looks like ".qxnew.1234.5".
  static std::atomic<unsigned> counter{0};
  return prefix + std::to_wstring(::GetCurrentProcessId()) + L"." + std::to_wstring(++counter);
}

// A new file with a name of our own beside `path`, not inherited by children. The handle,
// or an invalid one with errno set; `made` gets its full name.
HANDLE CreateBeside(const std::wstring& path, const wchar_t* prefix, std::wstring& made, std::wstring& name) {
  std::wstring dir = DirPart(path);
  // Up to 100 names are tried. Only a name that is already taken leads to another try; any other
  // error stops at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = UniqueName(prefix);
    made = dir + name;
    // CREATE_NEW fails on an existing name, so an existing file is never opened or truncated here.
    HANDLE h = ::CreateFileW(made.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  // errno comes from the last failure, which is EEXIST when all 100 names were taken.
  Fail();
  return INVALID_HANDLE_VALUE;
}

// What a handle finally names, without the "\\?\" the system puts in front.
bool FinalPath(HANDLE h, std::wstring& out) {
  // Called first with no buffer, it answers the length including the NUL. The second call answers
  // the length without it.
  DWORD n = ::GetFinalPathNameByHandleW(h, nullptr, 0, VOLUME_NAME_DOS);
  if (n == 0) return Fail();
  out.assign(n, L'\0');
  n = ::GetFinalPathNameByHandleW(h, out.data(), n, VOLUME_NAME_DOS);
  if (n == 0) return Fail();
  out.resize(n);
  // "\\?\UNC\server\share\x" becomes "\\server\share\x", and "\\?\C:\x" becomes "C:\x".
  if (out.compare(0, 8, L"\\\\?\\UNC\\") == 0)
    out = L"\\\\" + out.substr(8);
  else if (out.compare(0, 4, L"\\\\?\\") == 0)
    out = out.substr(4);
  return true;
}

std::wstring FullPath(const std::wstring& path) {
  DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  // If the path cannot be made full, it is returned as given.
  if (n == 0) return path;
  std::wstring out(n, L'\0');
  n = ::GetFullPathNameW(path.c_str(), n, out.data(), nullptr);
  out.resize(n);
  return out;
}

// `path` with every reparse point along its existing part resolved; the part that does not
// exist yet is appended as written.
bool CanonicalPath(const std::wstring& path, std::wstring& out) {
  // Walks up from the full path until some ancestor opens. It asks the system for that ancestor's
  // final name, then puts back the missing names in order.
  std::wstring head = FullPath(path), tail;
  while (head.size() > 3 && (head.back() == L'\\' || head.back() == L'/')) head.pop_back();
  for (;;) {
    // FILE_FLAG_BACKUP_SEMANTICS lets directories open too. Only attribute access is requested.
    tHandle h(::CreateFileW(head.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (h.Valid()) {
      if (!FinalPath(h.Get(), out)) return false;
      if (!tail.empty()) out += (out.back() == L'\\' ? L"" : L"\\") + tail;
      return true;
    }
    DWORD err = ::GetLastError();
    // Errors other than "not found", such as access denied, end the walk instead of climbing past
    // them.
    if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) return Fail();
    std::size_t cut = head.find_last_of(L"\\/");
    // Nothing is left to strip, so errno is set from the last not-found error.
    if (cut == std::wstring::npos || cut < 2) return Fail();
    std::wstring name = head.substr(cut + 1);
    tail = tail.empty() ? name : name + L"\\" + tail;
    // For "C:\a\b" with no "a", head becomes "C:\a" and tail "b", then head "C:\" and tail "a\b".
    head.resize(cut == 2 ? 3 : cut);  // "C:\" keeps its separator
  }
}

// A form used only for comparing. It applies the system's uppercase mapping, turns every slash
// into a backslash and drops trailing separators, but keeps the "C:\" of a drive root.
std::wstring Folded(std::wstring s) {
  if (!s.empty()) ::CharUpperBuffW(s.data(), DWORD(s.size()));
  for (wchar_t& c : s)
    if (c == L'/') c = L'\\';
  while (s.size() > 3 && s.back() == L'\\') s.pop_back();
  return s;
}

std::wstring DriveRoot(char letter) { return std::wstring(1, wchar_t(letter)) + L":\\"; }

// Set by RouteStopSignals. Read by OnConsoleEvent, which the system runs on a thread of its own.
void (*gStopHandler)(int) = nullptr;
bool (*gBusy)() = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  int signal;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      // Console events are mapped onto the POSIX numbers for SIGINT (2), SIGHUP (1) and SIGTERM
      // (15), so the handler sees the same values as on Linux.
      signal = 2;
      break;
    case CTRL_CLOSE_EVENT:
      signal = 1;
      break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      signal = 15;
      break;
    default:
      // FALSE passes unhandled events, and all events when no handler is routed, to the next
      // handler.
      return FALSE;
  }
  if (!gStopHandler) return FALSE;
  // For close, logoff and shutdown, the wait below polls gBusy at most 90 times, 50 ms apart, so
  // it holds the system back for about 4.5 s at most.
  gStopHandler(signal);
  // After these the system ends the program when this returns; a run writes its record first.
  if (signal != 2 && gBusy)
    for (int i = 0; i < 90 && gBusy(); ++i) ::Sleep(50);
  // TRUE marks the event handled, so after Ctrl+C or Ctrl+Break the program keeps running.
  return TRUE;
}

}  // namespace

// ------------------------------------------------------------------------ the host

tPersonality NativePersonality() { return psWin32; }

// Every personality gets the same Win32 host.
std::unique_ptr<tPlatform> NewHostPlatform(tPersonality) { return std::make_unique<tWin32Platform>(); }

std::string ProgramDir() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A truncated result answers the full buffer size, so only n below the size proves the name is
    // whole; otherwise the buffer doubles.
    DWORD n = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (n == 0) return std::string();
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::size_t cut = path.find_last_of(L"\\/");
  // The directory comes without its trailing separator. The answer is empty when the name cannot
  // be read.
  return cut == std::wstring::npos ? std::string() : Narrow(path.substr(0, cut));
}

void RouteStopSignals(void (*handler)(int signal), bool (*busy)()) {
  gStopHandler = handler;
  gBusy = busy;
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

// Reads one line, keeping its '\n', into a malloc'd buffer it grows. It returns the byte count, or
// -1 at end of file when nothing was read.
long GetLine(char** buf, std::size_t* capacity, std::FILE* file) {
  std::size_t n = 0;
  bool full = false;
  ::_lock_file(file);
  for (int c; (c = _getc_nolock(file)) != EOF;) {
    // n + 2 leaves room for this byte and the closing NUL. Growth starts at 128 bytes and then
    // doubles.
    if (n + 2 > *capacity) {
      std::size_t more = *capacity ? *capacity * 2 : 128;
      char* grown = static_cast<char*>(std::realloc(*buf, more));
      // On a failed realloc, *buf still holds the old block with the bytes read so far.
      if (!grown) {
        full = true;
        break;
      }
      *buf = grown;
      *capacity = more;
    }
    (*buf)[n++] = char(c);
    if (c == '\n') break;
  }
  ::_unlock_file(file);
  if (full) {
    errno = ENOMEM;
    return -1;
  }
  // A last line without '\n' is still returned. Only an empty read gives -1, and errno is not set
  // for it.
  if (n == 0) return -1;
  (*buf)[n] = '\0';
  return long(n);
}

// Standard errno values get the Linux wording, values below kWin32ErrorBase go to strerror, and
// the rest are looked up as system codes.
std::string tPlatform::ErrorText(int err) {
  if (const char* text = StandardErrorText(err)) return text;
  if (err < kWin32ErrorBase) return std::strerror(err);
  DWORD code = DWORD(err - kWin32ErrorBase);
  wchar_t* message = nullptr;
  // The system allocates the message in the thread's default language; LocalFree releases it.
  DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text = n ? Narrow(message, n) : std::string();
  if (message) ::LocalFree(message);
  // The system's sentences end in a period and a line end; the engine's texts in neither.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  // With no system text, the answer is "Win32 error 1000" for code 1000.
  return text.empty() ? "Win32 error " + std::to_string(code) : text;
}

// SetErrorMode(0) answers the previous mode, so the existing flags are kept and the two are added.
// Critical errors then come back to the caller instead of raising dialogs.
tWin32Platform::tWin32Platform() {
  ::SetErrorMode(::SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

std::string tWin32Platform::HostPath(const std::string& path) const {
  // A path holding a NUL has no host form and becomes empty.
  return path.find('\0') == std::string::npos ? path : std::string();
}

tFilePtr tWin32Platform::OpenFile(const std::string& path, const char* mode) {
  std::string m = mode;
  // Binary mode keeps the CRT from translating line ends.
  if (m.find('b') == std::string::npos) m += 'b';
  m += 'N';  // not inherited by a child process
  // Mode letters are ASCII, so widening byte by byte gives the right wide mode.
  std::wstring w, wm(m.begin(), m.end());
  if (!Wide(path, w)) return nullptr;
  return tFilePtr(::_wfopen(w.c_str(), wm.c_str()));
}

bool tWin32Platform::FileExists(const std::string& path) {
  DWORD attr;
  return AttributesOf(path, attr) && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool tWin32Platform::DirExists(const std::string& path) {
  DWORD attr;
  return AttributesOf(path, attr) && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool tWin32Platform::MakeDir(const std::string& path) {
  std::wstring w;
  return Wide(path, w) && (::CreateDirectoryW(w.c_str(), nullptr) || Fail());
}

bool tWin32Platform::RemoveDir(const std::string& path) {
  std::wstring w;
  return Wide(path, w) && (::RemoveDirectoryW(w.c_str()) || Fail());
}

bool tWin32Platform::RemoveFile(const std::string& path) {
  std::wstring w;
  return Wide(path, w) && (::DeleteFileW(w.c_str()) || Fail());
}

tFilePtr tWin32Platform::CreateTempBeside(const std::string& path, std::string& tempPath) {
  std::wstring w, made, name;
  // Set before anything can fail, so an error report has a name to show; it is replaced below once
  // the real name is known.
  tempPath = EnginePathBeside(path, ".qxnew.*");
  if (!Wide(path, w)) return nullptr;
  HANDLE h = CreateBeside(w, L".qxnew.", made, name);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  tempPath = EnginePathBeside(path, Narrow(name));
  std::FILE* f = StreamOverHandle(h, "wb");
  // Without a stream the new file is deleted, while errno keeps the stream's failure.
  if (!f) {
    tErrnoKeeper keep;
    ::DeleteFileW(made.c_str());
  }
  return tFilePtr(f);
}

bool tWin32Platform::SyncFile(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  // fflush only empties the CRT buffer; FlushFileBuffers then waits for the system's cache to
  // reach the disk.
  HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
  // A console or a pipe has nothing to wait for.
  return ::FlushFileBuffers(h) || ::GetLastError() == ERROR_INVALID_HANDLE || Fail();
}

bool tWin32Platform::TruncateFile(std::FILE* file, uint64_t size) {
  // Buffered writes are flushed first, so none land past the new end afterwards.
  if (std::fflush(file) != 0) return false;
  // _chsize_s answers an errno value instead of setting errno.
  int err = ::_chsize_s(::_fileno(file), static_cast<long long>(size));
  if (err) errno = err;
  return err == 0;
}

std::string tWin32Platform::ResolveLinks(const std::string& path, const std::string& within) {
  std::wstring w, real;
  if (!Wide(path, w) || !CanonicalPath(w, real)) return std::string();
  if (!within.empty()) {
    std::wstring ww, root;
    if (!Wide(within, ww) || !CanonicalPath(ww, root)) return std::string();
    std::wstring r = Folded(root), p = Folded(real);
    // Root "C:\DATA" does not contain "C:\DATABASE", because the character after the prefix is
    // 'B', not '\'. Root "C:\" ends in '\', so it contains every path on C:.
    bool inside = p == r || (p.compare(0, r.size(), r) == 0 && (r.back() == L'\\' || p[r.size()] == L'\\'));
    if (!inside) {
      errno = EXDEV;
      return std::string();
    }
  }
  // A path that names itself stays as the caller wrote it.
  return Folded(real) == Folded(FullPath(w)) ? path : Narrow(real);
}

bool tWin32Platform::RenameFile(const std::string& from, const std::string& to) {
  std::wstring a, b;
  // Flags of 0 make the move fail when `to` exists, so a rename never replaces a file.
  return Wide(from, a) && Wide(to, b) && (::MoveFileExW(a.c_str(), b.c_str(), 0) || Fail());
}

bool tWin32Platform::ReplaceFile(const std::string& from, const std::string& to) {
  std::wstring a, b;
  // Replaces the target, clearing its read-only bit first when that is what blocks the move.
  return Wide(from, a) && Wide(to, b) && MoveOver(a, b);
}

bool tWin32Platform::CopyFile(const std::string& src, const std::string& dst, bool overwrite, bool writable) {
  std::wstring from, to;
  if (!Wide(src, from) || !Wide(dst, to)) return false;
  // Attributes are checked first, so a directory source gives EISDIR before any copy is attempted.
  DWORD attr = Attributes(from);
  if (attr == INVALID_FILE_ATTRIBUTES) return Fail();
  if (attr & FILE_ATTRIBUTE_DIRECTORY) {
    errno = EISDIR;
    return false;
  }
  // A destination that is not there yet is made under its own name; one that is there is
  // replaced by a complete copy made beside it, so a failed copy never leaves it half written.
  if (!::CopyFileW(from.c_str(), to.c_str(), TRUE)) {
    DWORD err = ::GetLastError();
    // Only an existing destination with overwrite allowed goes on to the temporary copy.
    if (!overwrite || (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS)) return Fail();
    std::wstring temp;
    for (int attempt = 0; attempt < 100; ++attempt) {
      temp = DirPart(to) + UniqueName(L".qxcopy.");
      if (::CopyFileW(from.c_str(), temp.c_str(), TRUE)) break;
      if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) return Fail();
      // Cleared so that a loop which runs out of names is caught by the check below.
      temp.clear();
    }
    if (temp.empty()) return Fail();
    if (!MoveOver(temp, to)) {
      tErrnoKeeper keep;
      // The copy carries the source's attributes, so read-only is cleared before it can be
      // deleted.
      SetReadOnly(temp, false);
      ::DeleteFileW(temp.c_str());
      return false;
    }
  }
  // writable clears the read-only bit on the result, whichever path made it.
  return !writable || SetReadOnly(to, false);
}

bool tWin32Platform::GetAttributes(const std::string& path, uint32_t& attr) {
  DWORD a;
  if (!AttributesOf(path, a)) return false;
  // Only the bits of the five fa constants are kept; all others are dropped.
  attr = a & (faReadOnly | faHidden | faSysFile | faDirectory | faArchive);
  return true;
}

bool tWin32Platform::SetAttributes(const std::string& path, uint32_t attr) {
  std::wstring w;
  // Only faReadOnly is applied. The other bits in attr are ignored.
  return Wide(path, w) && SetReadOnly(w, (attr & faReadOnly) != 0);
}

bool tWin32Platform::ClearReadOnly(const std::string& path) {
  std::wstring w;
  return Wide(path, w) && SetReadOnly(w, false);
}

bool tWin32Platform::CopyPermissions(const std::string& from, const std::string& to) {
  DWORD attr;
  std::wstring w;
  // Only the read-only bit is carried from `from` to `to`.
  return AttributesOf(from, attr) && Wide(to, w) && SetReadOnly(w, (attr & FILE_ATTRIBUTE_READONLY) != 0);
}

bool tWin32Platform::SetDosTime(const std::string& path, uint32_t dosDateTime) {
  std::wstring w;
  if (!Wide(path, w)) return false;
  std::time_t t;
  // An invalid stamp is refused with EINVAL before the file is opened.
  if (!DosTimeToUnix(dosDateTime, t)) {
    errno = EINVAL;
    return false;
  }
  // Write-attributes access is enough for the times, and backup semantics let a directory open as
  // well.
  tHandle h(::CreateFileW(w.c_str(), FILE_WRITE_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.Valid()) return Fail();
  FILETIME ft = UnixToFileTime(t);
  // Sets access and write times; the creation time is left as it was.
  return ::SetFileTime(h.Get(), nullptr, &ft, &ft) || Fail();
}

bool tWin32Platform::ChangeDir(const std::string& path) {
  std::wstring w;
  return Wide(path, w) && (::SetCurrentDirectoryW(w.c_str()) || Fail());
}

std::string tWin32Platform::CurrentDir() {
  // Answers the size including the NUL; the second call answers the length without it.
  DWORD n = ::GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return std::string();
  std::wstring dir(n, L'\0');
  n = ::GetCurrentDirectoryW(n, dir.data());
  dir.resize(n);
  return Narrow(dir);
}

// Answers a negated errno instead of setting errno.
int tWin32Platform::MakeSymLink(const std::string&, const std::string&) { return -ENOSYS; }

// Bit 0 stands for drive A, bit 1 for B, and so on.
uint32_t tWin32Platform::DriveMask() { return ::GetLogicalDrives(); }

tDriveKind ClassifyWin32Drive(unsigned driveType, const std::string& fileSystem) {
  switch (driveType) {
    case DRIVE_REMOVABLE:
      return dkFloppy;
    case DRIVE_CDROM:
      return dkCdRom;
    case DRIVE_REMOTE:
      return dkNetwork;
    case DRIVE_NO_ROOT_DIR:
      return dkInvalid;
    case DRIVE_FIXED:
    case DRIVE_RAMDISK:
      // Only fixed and RAM drives go on to be classified by file system name.
      break;
    default:
      return dkUnknown;
  }
  std::string fs;
  // ASCII-only uppercasing, so "fat32" becomes "FAT32" and gives dkFat.
  for (char c : fileSystem) fs += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  if (fs == "NTFS" || fs == "REFS") return dkNtfs;
  if (fs == "FAT" || fs == "FAT12" || fs == "FAT16" || fs == "FAT32" || fs == "EXFAT" || fs == "VFAT") return dkFat;
  if (fs == "HPFS") return dkHpfs;
  if (fs == "JFS") return dkJfs;
  if (fs == "EXT2" || fs == "EXT3" || fs == "EXT4") return dkExt2;
  if (fs == "CDFS" || fs == "UDF") return dkCdRom;
  return dkUnknown;
}

tDriveKind tWin32Platform::DriveKind(char letter) {
  std::wstring root = DriveRoot(letter);
  UINT type = ::GetDriveTypeW(root.c_str());
  // Zero-filled, so a skipped or failed query leaves an empty name, which classifies as dkUnknown.
  wchar_t fs[MAX_PATH + 1] = {};
  // A drive without a medium answers with an error here, not with a dialog.
  if (type == DRIVE_FIXED || type == DRIVE_RAMDISK)
    ::GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, fs, MAX_PATH + 1);
  return ClassifyWin32Drive(type, Narrow(fs, std::wcslen(fs)));
}

std::string tWin32Platform::VolumeLabel(char letter) {
  wchar_t label[MAX_PATH + 1] = {};
  if (!::GetVolumeInformationW(DriveRoot(letter).c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0))
    return std::string();
  return Narrow(label, std::wcslen(label));
}

int64_t tWin32Platform::FreeBytes(int driveNumber) {
  // Drive numbers run from 1 for A to 26 for Z. Out-of-range numbers and failures both answer 0.
  if (driveNumber < 1 || driveNumber > 26) return 0;
  ULARGE_INTEGER avail;
  // avail is the free space open to the calling user, which can be less than the disk's total free
  // space.
  if (!::GetDiskFreeSpaceExW(DriveRoot(char('A' + driveNumber - 1)).c_str(), &avail, nullptr, nullptr)) return 0;
  return int64_t(avail.QuadPart);
}

int64_t tWin32Platform::FreeBytesAt(const std::string& path) {
  std::wstring w;
  ULARGE_INTEGER avail;
  // Failure answers -1 here, unlike FreeBytes, which answers 0.
  if (!Wide(path, w) || !::GetDiskFreeSpaceExW(w.c_str(), &avail, nullptr, nullptr)) return -1;
  return int64_t(avail.QuadPart);
}
