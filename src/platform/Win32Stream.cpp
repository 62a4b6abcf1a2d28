/*
 * Wraps a Win32 handle in a C stream; on either failure the handle ends up closed, so the caller
 * never keeps it.
 */
#include "platform/Win32Stream.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <io.h>

#include <cerrno>
#include <cstdint>

std::FILE* StreamOverHandle(void* handle, const char* mode) {
  int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
  if (fd < 0) {
    ::CloseHandle(handle);
    errno = EMFILE;
    return nullptr;
  }
  std::FILE* f = ::_fdopen(fd, mode);
  if (!f) {
    // Saved because _close may overwrite errno.
    int saved = errno;
    ::_close(fd);
    errno = saved;
  }
  return f;
}
