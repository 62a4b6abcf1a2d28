#pragma once
// Loading a library at run time by its file and finding its entry points by name; each host
// has its own file for these.

#include <string>

// Entry points of a library loaded at run time use the platform's standard calling
// convention for library exports: stdcall on 32-bit Windows, the C convention elsewhere.
#if defined(_WIN32) && defined(__i386__)
#define QX_LIBCALL __stdcall
#else
#define QX_LIBCALL
#endif

// Loads the library at host path `hostPath`, that very file and no other of its name; null
// when it is missing or does not load.
void* OpenLibraryFile(const std::string& hostPath);
// The entry point `name`; null when the library has none of that name.
void* LibrarySymbol(void* library, const char* name);
void CloseLibrary(void* library);
