// Libraries loaded at run time on the Win32 host.

#include "platform/DynamicLibrary.h"
#include "platform/Win32Host.h"

void* OpenLibraryFile(const std::string& hostPath) {
  std::wstring w;
  if (hostPath.empty() || !win32::Wide(hostPath, w)) return nullptr;
  // A full path loads that very file; the libraries it needs are looked for beside it first.
  return ::LoadLibraryExW(w.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void* LibrarySymbol(void* library, const char* name) {
  return library ? reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name)) : nullptr;
}

void CloseLibrary(void* library) {
  if (library) ::FreeLibrary(static_cast<HMODULE>(library));
}
