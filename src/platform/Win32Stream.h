#pragma once
// A C stream over a Win32 file handle, for the Win32 host and the Win32 tools alike.

#include <cstdio>

// A stream over the open file handle `handle` (a HANDLE), which the stream then owns; null
// with errno set when it cannot be made, the handle then closed.
std::FILE* StreamOverHandle(void* handle, const char* mode);
