// The program's entry. The same source builds `install` (Linux personality) and
// `install32` (Win32 personality); INSTALL_PERSONALITY tells which. Without options the
// program runs its full-screen front end where it has one, and the line mode elsewhere.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/LineMode.h"
#include "app/Options.h"
#include "app/ScreenFrontEnd.h"
#include "app/Startup.h"
#include "app/Unattended.h"
#include "installtree/Cancel.h"
#include "installtree/ProductCheck.h"
#include "platform/Console.h"
#include "platform/Platform.h"

#ifndef INSTALL_PERSONALITY
#define INSTALL_PERSONALITY psLinux
#endif

namespace {

// The name the program was called by, for messages: without its directory, and on Win32
// without ".exe", so that the texts read the same on every host.
std::string ProgramName(const std::vector<std::string>& args) {
  std::string name = args.empty() || args[0].empty() ? "install" : args[0];
#ifdef _WIN32
  name = name.substr(name.find_last_of("\\/:") + 1);
  if (name.size() > 4 && (name.compare(name.size() - 4, 4, ".exe") == 0 || name.compare(name.size() - 4, 4, ".EXE") == 0))
    name.resize(name.size() - 4);
#else
  name = name.substr(name.find_last_of('/') + 1);
#endif
  return name;
}

// The line mode or the answer file, without the screen. The exit status.
int RunWithoutScreen(const tOptions& options, const char* name) {
  InstallStopSignals(nullptr);
  std::string error;
  if (!InstallerStartup(error)) {
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return 1;
  }
  tTextRun how{name, options.Record, options.DryRun};
  int status;
  if (options.Text) {
    int cols = 80, rows = 24;
    bool sized = IsConsole(ssOutput) && ConsoleSize(cols, rows);
    tLineMode lines(std::cin, std::cout, std::cerr, !IsConsole(ssInput), sized ? rows - 1 : 22);
    status = lines.Run(how);
  } else {
    status = RunAnswerFile(how, options.Answers, std::cout, std::cerr);
  }
  InstallerShutdown();
  return status;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> args = ProgramArguments(argc, argv);
  std::string programName = ProgramName(args);
  const char* name = programName.c_str();

  std::vector<const char*> argp;
  for (const auto& a : args) argp.push_back(a.c_str());
  tOptions options;
  std::string optionError;
  if (!ParseOptions(int(argp.size()), argp.data(), options, optionError, !HasScreenFrontEnd())) {
    std::fprintf(stderr, "%s: %s\n", name, optionError.c_str());
    PrintUsage(stderr, name, HasScreenFrontEnd());
    return 2;
  }
  if (options.Help) {
    PrintUsage(stdout, name, HasScreenFrontEnd());
    return 0;
  }
  if (options.Version) {
    std::printf("%s (Orvane v2.1 installer) build 279\n", name);
    return 0;
  }
  PrepareConsole();
  SelectPersonality(INSTALL_PERSONALITY);
  // For product authors: the product in the current directory checked, nothing installed.
  if (options.Check) return RunProductCheck(std::cout);
  if (options.Text || !options.Answers.empty()) return RunWithoutScreen(options, name);
  return RunScreenFrontEnd(options, name, argv[0]);
}
