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
#include "app/Startup.h"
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

void Usage(std::FILE* out, const char* name) {
  std::fprintf(out,
               "Usage: %s [--help | --version | --check]\n"
               "Installs Orvane v2.1 as described by install.dat in the current directory, in a\n"
               "full-screen text interface. Run it from the directory that holds install.dat.\n"
               "  --help     show this text and exit\n"
               "  --version  show the installer's version and exit\n"
               "  --check    check the product in the current directory (install.dat and every\n"
               "             archive, list and file it names) without installing; exit 0 when\n"
               "             nothing is found, 1 with findings\n",
               name);
}

}  // namespace

int main(int argc, char* argv[]) {
  const char* name = argc > 0 && argv[0] ? argv[0] : "install";
  if (const char* slash = std::strrchr(name, '/')) name = slash + 1;

  // For product authors: the product in the current directory checked, nothing installed.
  if (argc == 2 && std::strcmp(argv[1], "--check") == 0) {
    SelectPersonality(INSTALL_PERSONALITY);
    return RunProductCheck(std::cout);
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      Usage(stdout, name);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s (Orvane v2.1 installer) build 279\n", name);
      return 0;
    }
    std::fprintf(stderr, "%s: unknown argument '%s'\n", name, argv[i]);
    Usage(stderr, name);
    return 2;
  }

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
    // The library must not read our arguments as its options.
    int libArgc = 1;
    char* libArgv[] = {argv[0], nullptr};
    finalcut::FApplication app(libArgc, libArgv);
    tInstallApp desk(&app);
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
