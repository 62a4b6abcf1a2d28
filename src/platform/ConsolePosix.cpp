// The terminal on a POSIX host: the arguments are the program's texts as they come.

#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/Console.h"

bool IsConsole(tStdStream stream) { return ::isatty(stream == ssInput ? STDIN_FILENO : STDOUT_FILENO) == 1; }

bool ConsoleSize(int& columns, int& rows) {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  columns = ws.ws_col;
  rows = ws.ws_row;
  return true;
}

void PrepareConsole() {}

const char* EndOfInputKeys() { return "Ctrl-D"; }

std::vector<std::string> ProgramArguments(int argc, char* argv[]) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  return args;
}
