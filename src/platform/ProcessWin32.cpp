// Starting a child process on the Win32 host: CreateProcessW with the personality's command
// line, the two capture files as standard output and standard error, our standard input.

#include <io.h>

#include <cerrno>

#include "platform/Process.h"
#include "platform/Win32Errors.h"
#include "platform/Win32Host.h"

using win32::tHandle;

namespace {

// An inheritable copy of the handle behind `file` (or of `own` when there is no file).
bool InheritableCopy(HANDLE own, tHandle& copy) {
  if (own == nullptr || own == INVALID_HANDLE_VALUE) return true;  // nothing to hand on
  HANDLE h;
  if (!::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &h, 0, TRUE, DUPLICATE_SAME_ACCESS))
    return false;
  copy.Reset(h);
  return true;
}

HANDLE HandleOfStream(std::FILE* f) { return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(f))); }

// "NAME=value" entries, each ended by a zero, the block by one more.
bool EnvironmentBlock(const tEnvBlock& environment, std::wstring& block) {
  block.clear();
  for (const auto& entry : environment) {
    std::wstring w;
    if (!win32::Wide(entry, w)) return false;
    block += w;
    block += L'\0';
  }
  if (environment.empty()) block += L'\0';
  block += L'\0';
  return true;
}

}  // namespace

int RunProgram(const std::string& path, const std::string& params, const tEnvBlock* environment,
               std::FILE* out, std::FILE* err, int& exitCode) {
  // Path names the program file itself: no search along the program search path.
  if (path.empty()) return ENOENT;
  std::wstring program, commandLine, block;
  if (!win32::Wide(path, program) || !win32::Wide(Win32CommandLine(path, params), commandLine)) return EILSEQ;
  if (environment && !EnvironmentBlock(*environment, block)) return EILSEQ;
  if (std::fflush(out) != 0 || std::fflush(err) != 0) return errno;

  tHandle in, o, e;
  if (!InheritableCopy(::GetStdHandle(STD_INPUT_HANDLE), in) || !InheritableCopy(HandleOfStream(out), o) ||
      !InheritableCopy(HandleOfStream(err), e))
    return win32::LastErrno();

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  startup.hStdInput = in.Get();
  startup.hStdOutput = o.Get();
  startup.hStdError = e.Get();
  PROCESS_INFORMATION info{};
  DWORD flags = NORMAL_PRIORITY_CLASS | (environment ? CREATE_UNICODE_ENVIRONMENT : 0);
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                        environment ? block.data() : nullptr, nullptr, &startup, &info))
    return win32::LastErrno();
  tHandle process(info.hProcess), thread(info.hThread);
  DWORD code = 0;
  if (::WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0 || !::GetExitCodeProcess(process.Get(), &code))
    exitCode = -1;
  else
    exitCode = int(code);
  return 0;
}
