// patchd on Windows. Texts are UTF-8, as everywhere in the installer; `patch` is the
// patch.exe beside patchd.exe (which lies beside the installer), or else the first one on
// PATH. A name that is no UTF-8 fails as not found.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <iterator>

#include "PatchdHost.h"
#include "platform/Win32Errors.h"
#include "platform/Win32Stream.h"

namespace {

// Full sharing, so these handles do not block other readers, writers, or a rename or delete of the
// file.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool Fail() {
  // The last Win32 error is mapped to errno, and any value at or above kWin32ErrorBase becomes
  // EIO. Returning false lets callers write `ok || Fail()`.
  errno = ErrnoFromWin32(::GetLastError());
  if (errno >= kWin32ErrorBase) errno = EIO;
  return false;
}

std::wstring Wide(const std::string& text) {
  // With an explicit length, no terminator is counted. Invalid UTF-8 makes n 0, so the result is
  // empty.
  int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.c_str(), int(text.size()), nullptr, 0);
  std::wstring out(std::size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.c_str(), int(text.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& text) {
  int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(std::size_t(n > 0 ? n : 0), '\0');
  if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

DWORD AttributesOf(const std::string& path) { return ::GetFileAttributesW(Wide(path).c_str()); }

bool ClearReadOnly(const std::wstring& path) {
  DWORD attr = ::GetFileAttributesW(path.c_str());
  // Answers true only when the flag was actually cleared, so callers retry only when a retry can
  // differ.
  if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_READONLY)) return false;
  attr &= ~DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY);
  // FILE_ATTRIBUTE_NORMAL stands in when no other attribute is left.
  return ::SetFileAttributesW(path.c_str(), attr ? attr : FILE_ATTRIBUTE_NORMAL) != 0;
}

std::wstring Folded(std::wstring s) {
  // A form for comparison: separators become backslashes, letters are upper-cased, and trailing
  // separators are cut except in a root such as "C:\". Example: "c:/Data/" becomes "C:\DATA".
  for (wchar_t& c : s) c = c == L'/' ? L'\\' : wchar_t(std::towupper(c));
  while (s.size() > 3 && s.back() == L'\\') s.pop_back();
  return s;
}

// One argument as the C runtime of the program reads it back.
std::wstring Quoted(const std::wstring& arg) {
  // An empty argument still gets quoted, as "".
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    // Backslashes are literal unless a quote follows. Before a quote they are doubled plus one
    // escaping backslash, so a\"b becomes "a\\\"b".
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  // Trailing backslashes are doubled so the closing quote is not escaped: `C:\my dir\` becomes
  // `"C:\my dir\\"`.
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

// Settings of the caller that would change what `patch` does; it runs without them.
bool SteersPatch(const std::wstring& entry) {
  static const wchar_t* const kNames[] = {L"POSIXLY_CORRECT=", L"PATCH_GET=", L"PATCH_VERSION_CONTROL=",
                                          L"VERSION_CONTROL=", L"SIMPLE_BACKUP_SUFFIX="};
  for (const wchar_t* name : kNames)
    if (::_wcsnicmp(entry.c_str(), name, std::wcslen(name)) == 0) return true;
  return false;
}

std::wstring EnvironmentWithoutSteering() {
  std::wstring block;
  wchar_t* all = ::GetEnvironmentStringsW();
  for (const wchar_t* e = all; e && *e; e += std::wcslen(e) + 1)
    if (!SteersPatch(e)) block.append(e).push_back(L'\0');
  if (all) ::FreeEnvironmentStringsW(all);
  // The block is NUL-terminated entries ended by one more NUL. An empty block still needs two
  // NULs.
  if (block.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

bool IsFile(const std::wstring& path) {
  DWORD attr = ::GetFileAttributesW(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring OwnDir() {
  wchar_t path[MAX_PATH * 4];
  DWORD n = ::GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
  std::wstring p(path, n);
  // The directory part of the module's own file name.
  std::size_t cut = p.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : p.substr(0, cut);
}

// patch.exe beside this program, else the first on PATH; empty when there is none.
std::wstring FindPatch() {
  std::wstring here = OwnDir() + L"\\patch.exe";
  if (IsFile(here)) return here;
  DWORD n = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
  // The first call answers the size including the terminator, and the second the length without
  // it. The resize trims to that length, or to 0 when PATH is unset.
  std::wstring path(n, L'\0');
  path.resize(n ? ::GetEnvironmentVariableW(L"PATH", path.data(), n) : 0);
  // `<=` lets the entry after the last ';' be visited. Empty entries are skipped, and quoted
  // entries lose their quotes.
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring dir = path.substr(start, end - start);
    start = end + 1;
    if (dir.size() >= 2 && dir.front() == L'"' && dir.back() == L'"') dir = dir.substr(1, dir.size() - 2);
    if (dir.empty()) continue;
    std::wstring candidate = dir + (dir.back() == L'\\' ? L"" : L"\\") + L"patch.exe";
    if (IsFile(candidate)) return candidate;
  }
  return std::wstring();
}

HANDLE Inheritable(HANDLE h) {
  HANDLE copy = nullptr;
  if (h && h != INVALID_HANDLE_VALUE)
    ::DuplicateHandle(::GetCurrentProcess(), h, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS);
  return copy;
}

HANDLE HandleOf(std::FILE* f) { return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(f))); }

struct tHandles {
  // Slots 0 to 2 are the child's standard handles and slot 3 its thread handle. All are closed on
  // every return.
  HANDLE H[4] = {};
  ~tHandles() {
    for (HANDLE h : H)
      if (h && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};

}  // namespace

namespace patchd {

std::string RealPath(const std::string& path) {
  // FILE_FLAG_BACKUP_SEMANTICS allows opening directories. Without FILE_FLAG_OPEN_REPARSE_POINT,
  // links are followed, so the final path is the resolved one.
  HANDLE h = ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  wchar_t buf[MAX_PATH * 4];
  DWORD n = ::GetFinalPathNameByHandleW(h, buf, DWORD(std::size(buf)), VOLUME_NAME_DOS);
  ::CloseHandle(h);
  // An answer at or above the buffer size is the size needed, so the name did not fit.
  if (n == 0 || n >= std::size(buf)) return std::string();
  std::wstring real(buf, n);
  // "\\?\UNC\server\share" becomes "\\server\share". A drive path loses only "\\?\".
  if (real.compare(0, 8, L"\\\\?\\UNC\\") == 0)
    real = L"\\\\" + real.substr(8);
  else if (real.compare(0, 4, L"\\\\?\\") == 0)
    real = real.substr(4);
  return Narrow(real);
}

const char kPathSep = '\\';

bool Below(const std::string& path, const std::string& root) {
  std::wstring p = Folded(Wide(path)), r = Folded(Wide(root));
  // A root ending in a separator, such as "C:\", is followed directly by a name: "C:\A" is below
  // it. "C:\XY" is not below "C:\X".
  return p == r || (p.compare(0, r.size(), r) == 0 && p.size() > r.size() && (r.back() == L'\\' || p[r.size()] == L'\\'));
}

tEntry EntryAt(const std::string& path) {
  DWORD attr = AttributesOf(path);
  if (attr == INVALID_FILE_ATTRIBUTES) return tEntry::eMissing;
  // Every reparse point counts as a link, junctions included.
  return attr & FILE_ATTRIBUTE_REPARSE_POINT ? tEntry::eLink : tEntry::eOther;
}

bool Exists(const std::string& path) { return AttributesOf(path) != INVALID_FILE_ATTRIBUTES; }

bool MakeDir(const std::string& dir) { return ::CreateDirectoryW(Wide(dir).c_str(), nullptr) || Fail(); }

bool RemoveFile(const std::string& path) {
  std::wstring w = Wide(path);
  if (::DeleteFileW(w.c_str())) return true;
  // DeleteFileW refuses read-only files, so there is one retry after clearing the flag.
  return (ClearReadOnly(w) && ::DeleteFileW(w.c_str())) || Fail();
}

bool RemoveDir(const std::string& dir) { return ::RemoveDirectoryW(Wide(dir).c_str()) || Fail(); }

bool Replace(const std::string& from, const std::string& to) {
  std::wstring a = Wide(from), b = Wide(to);
  if (::MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  // Replacing a read-only target fails the same way, so the flag on `to` is cleared before the
  // single retry.
  return (ClearReadOnly(b) && ::MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING)) || Fail();
}

std::FILE* CreateNew(const std::string& path) {
  // CREATE_NEW fails when anything exists at the name, and FILE_FLAG_OPEN_REPARSE_POINT keeps a
  // link from being followed.
  HANDLE h = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Fail();
    return nullptr;
  }
  return StreamOverHandle(h, "wb");
}

bool TakePermissions(std::FILE*, const std::string&) {
  return true;  // the only permission a Windows file keeps, read-only, is not wanted on new content
}

std::FILE* ScratchFile() {
  wchar_t dir[MAX_PATH + 1], name[MAX_PATH + 1];
  // With 0 as the unique value, GetTempFileNameW also creates the empty file, hence the delete on
  // failure below.
  if (!::GetTempPathW(MAX_PATH + 1, dir) || !::GetTempFileNameW(dir, L"pd", 0, name)) {
    Fail();
    return nullptr;
  }
  // FILE_FLAG_DELETE_ON_CLOSE removes the file once its last handle closes.
  HANDLE h = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Fail();
    ::DeleteFileW(name);
    return nullptr;
  }
  return StreamOverHandle(h, "w+b");
}

int RunPatch(const std::vector<std::string>& args, std::FILE* input, std::FILE* output, std::string& why) {
  std::wstring program = FindPatch();
  if (program.empty()) {
    why = "cannot run patch: there is no patch.exe beside patchd.exe (in " + Narrow(OwnDir()) + ") or on PATH";
    return -1;
  }
  std::wstring commandLine = Quoted(program);
  for (const auto& a : args) commandLine += L" " + Quoted(Wide(a));
  std::wstring environment = EnvironmentWithoutSteering();

  tHandles handles;
  HANDLE& in = handles.H[0];
  HANDLE& out = handles.H[1];
  HANDLE& err = handles.H[2];
  in = Inheritable(HandleOf(input));
  if (output) {
    std::fflush(output);
    out = Inheritable(HandleOf(output));
  } else {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // NUL is opened inheritable directly, so it needs no duplicate.
    out = ::CreateFileW(L"NUL", GENERIC_WRITE, kShareAll, &inherit, OPEN_EXISTING, 0, nullptr);
  }
  err = Inheritable(::GetStdHandle(STD_ERROR_HANDLE));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION info{};
  // Handles are inherited (TRUE). CREATE_UNICODE_ENVIRONMENT is needed because the block is wide
  // characters.
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                        environment.data(), nullptr, &startup, &info)) {
    Fail();
    why = "cannot run patch (" + Narrow(program) + "): " + std::strerror(errno);
    return -1;
  }
  // Kept so tHandles closes it. The process handle is closed right after the wait.
  handles.H[3] = info.hThread;
  DWORD code = 0;
  // GetExitCodeProcess also answers the code given to TerminateProcess, so a killed patch shows
  // that code as its status.
  bool waited = ::WaitForSingleObject(info.hProcess, INFINITE) == WAIT_OBJECT_0 && ::GetExitCodeProcess(info.hProcess, &code);
  ::CloseHandle(info.hProcess);
  if (!waited) {
    why = "lost track of patch";
    return -1;
  }
  return int(code);
}

void KillSelf() {
  ::TerminateProcess(::GetCurrentProcess(), 137);
  // Reached only if TerminateProcess returns, with the same 137 as the POSIX host.
  std::_Exit(137);
}

}  // namespace patchd
