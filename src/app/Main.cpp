// The program's entry. The same source builds `install` (Linux personality) and
// `install32` (Win32 personality); INSTALL_PERSONALITY tells which.

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <final/final.h>
#include <iostream>

#include "app/InstallApp.h"
#include "app/LineMode.h"
#include "app/Options.h"
#include "app/Startup.h"
#include "app/Unattended.h"
#include "installtree/Cancel.h"
#include "installtree/ProductCheck.h"
#include "platform/Platform.h"
#include "ui/Palette.h"

#ifndef INSTALL_PERSONALITY
#define INSTALL_PERSONALITY psLinux
#endif

namespace {

bool TerminalSize(int& cols, int& rows) {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    cols = ws.ws_col;
    rows = ws.ws_row;
    return true;
  }
  return false;
}

termios gSavedTermios{};
bool gHaveTermios = false;

// Puts the terminal back as the program found it, from a signal handler: only calls that are
// safe there. A stop signal outside a run ends the program through here.
void RestoreTerminalNow() {
  static const char kReset[] =
      "\030"                                                    // abandon a sequence in flight
      "\033[?1000l\033[?1002l\033[?1003l\033[?1006l\033[?1015l"  // no mouse reports
      "\033[0m\033[?25h"                                         // plain colours, cursor shown
      "\033[?1l\033>"                                            // normal cursor keys and keypad
      "\033[?1049l\r\n";                                        // back to the normal screen
  if (gHaveTermios) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTermios);
  ssize_t written = ::write(STDOUT_FILENO, kReset, sizeof kReset - 1);
  (void)written;
}

// The personality and what the program loads once; false (with the message shown) when
// it cannot run.
bool Start(const char* name) {
  SelectPersonality(INSTALL_PERSONALITY);
  std::string error;
  if (InstallerStartup(error)) return true;
  std::fprintf(stderr, "%s: %s\n", name, error.c_str());
  return false;
}

// The line mode or the answer file, without the screen. The exit status.
int RunWithoutScreen(const tOptions& options, const char* name) {
  InstallStopSignals(nullptr);
  if (!Start(name)) return 1;
  tTextRun how{name, options.Record, options.DryRun};
  int status;
  if (options.Text) {
    int cols = 80, rows = 24;
    bool sized = ::isatty(STDOUT_FILENO) && TerminalSize(cols, rows);
    tLineMode lines(std::cin, std::cout, std::cerr, !::isatty(STDIN_FILENO), sized ? rows - 1 : 22);
    status = lines.Run(how);
  } else {
    status = RunAnswerFile(how, options.Answers, std::cout, std::cerr);
  }
  InstallerShutdown();
  return status;
}

}  // namespace

int main(int argc, char* argv[]) {
  const char* name = argc > 0 && argv[0] ? argv[0] : "install";
  if (const char* slash = std::strrchr(name, '/')) name = slash + 1;

  tOptions options;
  std::string optionError;
  if (!ParseOptions(argc, argv, options, optionError)) {
    std::fprintf(stderr, "%s: %s\n", name, optionError.c_str());
    PrintUsage(stderr, name);
    return 2;
  }
  if (options.Help) {
    PrintUsage(stdout, name);
    return 0;
  }
  if (options.Version) {
    std::printf("%s (Orvane v2.1 installer) build 279\n", name);
    return 0;
  }
  // For product authors: the product in the current directory checked, nothing installed.
  if (options.Check) {
    SelectPersonality(INSTALL_PERSONALITY);
    return RunProductCheck(std::cout);
  }
  if (options.Text || !options.Answers.empty()) return RunWithoutScreen(options, name);

  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "%s: this is a full-screen program; run it in a terminal (standard input and output "
                         "must both be a terminal), or use %s --text or %s --answers FILE.\n", name, name, name);
    return 2;
  }
  int cols = 80, rows = 24;
  if (TerminalSize(cols, rows) && (cols < kMinColumns || rows < kMinRows)) {
    std::fprintf(stderr, "%s: the terminal has %d columns and %d rows; at least %d columns and %d rows are needed. "
                         "%s --text asks the same questions line by line.\n",
                 name, cols, rows, kMinColumns, kMinRows, name);
    return 2;
  }

  gHaveTermios = ::tcgetattr(STDIN_FILENO, &gSavedTermios) == 0;
  InstallStopSignals(RestoreTerminalNow);
  if (!Start(name)) return 1;

  int status;
  {
    // The library must not read our arguments as its options.
    int libArgc = 1;
    char* libArgv[] = {argv[0], nullptr};
    finalcut::FApplication app(libArgc, libArgv);
    tInstallApp desk(&app, options.Record);
    finalcut::FWidget::setMainWidget(&desk);
    desk.show();
    ui::ChoosePalette();
    // The screen library has set handlers of its own by now; ours take their place.
    InstallStopSignals(RestoreTerminalNow);
    app.exec();
    status = desk.ExitStatus();
  }
  InstallerShutdown();
  return status;
}
