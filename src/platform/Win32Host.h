#pragma once
// Shared by the Win32 host's own files only: the system headers, and the conversions every
// wide-character call needs (texts by the rule of WideText.h, errors by Win32Errors.h).

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The platform's operations keep their names; these are the system's ANSI/wide switches.
#undef CopyFile
#undef ReplaceFile

#include <cstdint>
#include <ctime>
#include <string>

namespace win32 {

// The UTF-16 form of `text`; false with errno set to EILSEQ when it is not UTF-8 (or holds a
// NUL byte, which would end the name early).
bool Wide(const std::string& text, std::wstring& out);
std::string Narrow(const wchar_t* text, std::size_t length);
inline std::string Narrow(const std::wstring& text) { return Narrow(text.data(), text.size()); }

// Sets errno from GetLastError() and answers false, for `return Fail();`.
bool Fail();
// errno for GetLastError().
int LastErrno();

// The system's file time (100 ns steps since 1601, UTC) for seconds since 1970.
inline FILETIME UnixToFileTime(std::time_t t) {
  uint64_t v = (uint64_t(t) + 11644473600ull) * 10000000ull;
  FILETIME ft;
  ft.dwLowDateTime = DWORD(v);
  ft.dwHighDateTime = DWORD(v >> 32);
  return ft;
}

// A handle closed on leaving the scope.
class tHandle {
 public:
  tHandle() = default;
  explicit tHandle(HANDLE h) : H_(h) {}
  ~tHandle() { Reset(); }
  tHandle(const tHandle&) = delete;
  tHandle& operator=(const tHandle&) = delete;
  tHandle(tHandle&& other) noexcept : H_(other.H_) { other.H_ = nullptr; }
  HANDLE Get() const { return H_; }
  bool Valid() const { return H_ != nullptr && H_ != INVALID_HANDLE_VALUE; }
  void Reset(HANDLE h = nullptr) {
    if (Valid()) ::CloseHandle(H_);
    H_ = h;
  }

 private:
  HANDLE H_ = nullptr;
};

}  // namespace win32
