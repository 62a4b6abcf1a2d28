#include "platform/ShortcutLibrary.h"

#include <climits>
#include <cstring>

#include "platform/DynamicLibrary.h"
#include "platform/Platform.h"

namespace {

using tIcoInit = const char*(QX_LIBCALL*)();
using tIcoCreateLink = unsigned char(QX_LIBCALL*)(const char* link, const char* target);
// Returns the host path's length, 0 when there is none; hostPathSize or more: did not fit.
using tPathMapper = int (*)(const char* win32Path, char* hostPath, int hostPathSize);
using tIcoSetPathMapper = void (*)(tPathMapper map);

constexpr std::size_t kMaxStartMenuDir = 255;

struct tBinding {
  void* Handle = nullptr;
  tIcoInit IcoInit = nullptr;
  tIcoCreateLink IcoCreateLink = nullptr;
  tIcoSetPathMapper IcoSetPathMapper = nullptr;
};
tBinding Bound;

// Handed to the library so that it sees the emulated drives. Only the Win32 personality has
// drives; under Linux a Win32 path would land below the current directory, so nothing maps.
int MapPath(const char* win32Path, char* hostPath, int hostPathSize) {
  try {
    if (!win32Path || !hostPath || hostPathSize <= 0 || !Platform().IsWin32()) return 0;
    std::string host = Platform().HostPath(win32Path);
    if (host.empty() || host.size() >= std::size_t(INT_MAX)) return 0;
    if (host.size() < std::size_t(hostPathSize)) std::memcpy(hostPath, host.c_str(), host.size() + 1);
    return int(host.size());
  } catch (...) {
    return 0;  // nothing may unwind into the library
  }
}

template <class T>
T Symbol(void* handle, const char* name) {
  return reinterpret_cast<T>(LibrarySymbol(handle, name));
}

std::string InProgramDir(const std::string& dir) {
  if (dir.empty()) return std::string();
  if (dir[0] == '/') return dir + (dir.back() == '/' ? "" : "/") + kShortcutLibraryName;
  std::string path = dir;
  if (path.back() != '\\' && path.back() != '/') path += Platform().PathSep();
  return Platform().HostPath(path + kShortcutLibraryName);
}

// A full host path, so that no search along the library path takes part; the Win32
// emulation resolves the name without regard to case.
std::string InCurrentDir() {
  std::string dir = Platform().CurrentDir();
  if (dir.empty()) return std::string();
  if (dir.back() != Platform().PathSep()) dir += Platform().PathSep();
  return Platform().HostPath(dir + kShortcutLibraryName);
}

}  // namespace

bool LoadShortcutLibrary(const std::string& programDir) {
  UnloadShortcutLibrary();
  for (const std::string& file : {InProgramDir(programDir), InCurrentDir()}) {
    void* handle = OpenLibraryFile(file);
    if (!handle) continue;
    Bound.Handle = handle;
    Bound.IcoInit = Symbol<tIcoInit>(handle, "IcoInit");
    Bound.IcoCreateLink = Symbol<tIcoCreateLink>(handle, "IcoCreateLink");
    Bound.IcoSetPathMapper = Symbol<tIcoSetPathMapper>(handle, "IcoSetPathMapper");
    if (Bound.IcoSetPathMapper) Bound.IcoSetPathMapper(&MapPath);
    return true;
  }
  return false;
}

void UnloadShortcutLibrary() {
  if (Bound.Handle) {
    if (Bound.IcoSetPathMapper) Bound.IcoSetPathMapper(nullptr);
    CloseLibrary(Bound.Handle);
  }
  Bound = tBinding();
}

std::string ShortcutStartMenuDir() {
  if (!Bound.IcoInit) return std::string();
  const char* dir = Bound.IcoInit();
  if (!dir) return std::string();
  return std::string(dir, ::strnlen(dir, kMaxStartMenuDir));
}

bool ShortcutCreateLink(const std::string& link, const std::string& target) {
  if (!Bound.IcoCreateLink) return false;
  return Bound.IcoCreateLink(link.c_str(), target.c_str()) != 0;
}
