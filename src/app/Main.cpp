// The program's entry. The same source builds `install` (Linux personality) and
// `install32` (Win32 personality); INSTALL_PERSONALITY tells which.

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <final/final.h>

#include "app/InstallApp.h"
#include "app/Startup.h"
#include "installtree/Cancel.h"
#include "platform/Platform.h"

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

}  // namespace

int main(int argc, char* argv[]) {
  const char* name = argc > 0 && argv[0] ? argv[0] : "install";
  if (const char* slash = std::strrchr(name, '/')) name = slash + 1;

  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "%s: this is a full-screen program; run it in a terminal (standard input and output "
                         "must both be a terminal).\n", name);
    return 2;
  }
  int cols = 80, rows = 24;
  if (TerminalSize(cols, rows) && (cols < kMinColumns || rows < kMinRows)) {
    std::fprintf(stderr, "%s: the terminal has %d columns and %d rows; at least %d columns and %d rows are needed.\n",
                 name, cols, rows, kMinColumns, kMinRows);
    return 2;
  }

  gHaveTermios = ::tcgetattr(STDIN_FILENO, &gSavedTermios) == 0;
  InstallStopSignals(RestoreTerminalNow);

  SelectPersonality(INSTALL_PERSONALITY);
  std::string error;
  if (!InstallerStartup(error)) {
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return 1;
  }

  int status;
  {
    // The installer takes no arguments; the library must not read ours as its options.
    int libArgc = 1;
    char* libArgv[] = {argv[0], nullptr};
    finalcut::FApplication app(libArgc, libArgv);
    tInstallApp desk(&app);
    finalcut::FWidget::setMainWidget(&desk);
    desk.show();
    // The screen library has set handlers of its own by now; ours take their place.
    InstallStopSignals(RestoreTerminalNow);
    app.exec();
    status = desk.ExitStatus();
  }
  InstallerShutdown();
  return status;
}
