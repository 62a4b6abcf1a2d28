#pragma once
// Win32 system error codes as the engine sees them. The engine tells failures by errno
// values (EEXIST, ENOENT, ...) on every host, so the Win32 host maps each system error code
// that has an errno of its own onto it; its message is then the one the Linux host shows.
// A code without one is kept whole, as kWin32ErrorBase + code, and its message is the
// system's own text for it.

#include <cstdint>
#include <string>

constexpr int kWin32ErrorBase = 0x10000;

// The errno value for a Win32 system error code (0 for 0).
int ErrnoFromWin32(uint32_t code);

// The text of an errno value that the engine shows, as the Linux host words it; null for a
// value outside that set.
const char* StandardErrorText(int err);
