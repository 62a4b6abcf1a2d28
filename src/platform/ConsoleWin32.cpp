// The Win32 console. The arguments come from the wide command line, as the system split it
// for the C run-time, and become UTF-8; the console shows and reads UTF-8 while the program
// runs, so that our 8-bit texts mean the same on the screen as in the files.

#include "platform/Win32Host.h"  // windows.h first, for the system headers below

#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "platform/Console.h"

namespace {

UINT gOldInputCp = 0, gOldOutputCp = 0;

void RestoreCodePages() {
  if (gOldInputCp) ::SetConsoleCP(gOldInputCp);
  if (gOldOutputCp) ::SetConsoleOutputCP(gOldOutputCp);
}

}  // namespace

bool IsConsole(tStdStream stream) { return ::_isatty(stream == ssInput ? 0 : 1) != 0; }

bool ConsoleSize(int& columns, int& rows) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info)) return false;
  columns = info.srWindow.Right - info.srWindow.Left + 1;
  rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  return columns > 0 && rows > 0;
}

void PrepareConsole() {
  gOldInputCp = ::GetConsoleCP();
  gOldOutputCp = ::GetConsoleOutputCP();
  if (!gOldInputCp && !gOldOutputCp) return;  // no console: the bytes go out as they are
  ::SetConsoleCP(CP_UTF8);
  ::SetConsoleOutputCP(CP_UTF8);
  std::atexit(RestoreCodePages);
}

const char* EndOfInputKeys() { return "Ctrl-Z, Enter"; }

std::vector<std::string> ProgramArguments(int argc, char* argv[]) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (!wide) {
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return args;
  }
  for (int i = 0; i < count; ++i) args.push_back(win32::Narrow(wide[i], std::wcslen(wide[i])));
  ::LocalFree(wide);
  return args;
}
