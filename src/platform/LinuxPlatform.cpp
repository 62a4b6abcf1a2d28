// The POSIX host: it runs the Linux personality, and the Win32 one over the emulation.

#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/HostPlatform.h"
#include "platform/StopSignals.h"

tPersonality NativePersonality() { return psLinux; }

std::unique_ptr<tPlatform> NewHostPlatform(tPersonality personality) {
  if (personality == psLinux) return std::make_unique<tLinuxPlatform>();
  const char* map = std::getenv(kDriveMapVariable);
  return std::make_unique<tWin32EmuPlatform>(map ? map : "");
}

std::string ProgramDir() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  std::string path(buf, static_cast<std::size_t>(n));
  return path.substr(0, path.find_last_of('/'));
}

void RouteStopSignals(void (*handler)(int signal), bool (*)()) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Block the other stop signals while one is handled, so the exit path runs once.
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, s);
  // Interrupted file calls carry on: a signal must not turn into a failed copy.
  action.sa_flags = SA_RESTART;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &action, nullptr);
}
