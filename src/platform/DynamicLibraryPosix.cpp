// Libraries loaded at run time on a POSIX host.

#include <dlfcn.h>

#include "platform/DynamicLibrary.h"

void* OpenLibraryFile(const std::string& hostPath) {
  if (hostPath.empty()) return nullptr;
  // dlopen searches the library path for a bare name; we want this very file.
  std::string file = hostPath.find('/') == std::string::npos ? "./" + hostPath : hostPath;
  return ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* LibrarySymbol(void* library, const char* name) { return library ? ::dlsym(library, name) : nullptr; }

void CloseLibrary(void* library) {
  if (library) ::dlclose(library);
}
