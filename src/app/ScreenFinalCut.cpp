// The full-screen wizard on the screen library, in a terminal of a POSIX host.

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <final/final.h>

#include "app/InstallApp.h"
#include "app/ScreenFrontEnd.h"
#include "app/Startup.h"
#include "installtree/Cancel.h"
#include "platform/Console.h"
#include "ui/Palette.h"

namespace {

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

bool HasScreenFrontEnd() { return true; }

int RunScreenFrontEnd(const tOptions& options, const char* name, char* argv0) {
  if (!IsConsole(ssInput) || !IsConsole(ssOutput)) {
    std::fprintf(stderr, "%s: this is a full-screen program; run it in a terminal (standard input and output "
                         "must both be a terminal), or use %s --text or %s --answers FILE.\n", name, name, name);
    return 2;
  }
  int cols = 80, rows = 24;
  if (ConsoleSize(cols, rows) && (cols < kMinColumns || rows < kMinRows)) {
    std::fprintf(stderr, "%s: the terminal has %d columns and %d rows; at least %d columns and %d rows are needed. "
                         "%s --text asks the same questions line by line.\n",
                 name, cols, rows, kMinColumns, kMinRows, name);
    return 2;
  }

  gHaveTermios = ::tcgetattr(STDIN_FILENO, &gSavedTermios) == 0;
  InstallStopSignals(RestoreTerminalNow);
  std::string error;
  if (!InstallerStartup(error)) {
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return 1;
  }

  int status;
  {
    // The library must not read our arguments as its options.
    int libArgc = 1;
    char* libArgv[] = {argv0, nullptr};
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
