#include "app/Startup.h"

#include <unistd.h>

#include <climits>

#include "app/DriveInfo.h"
#include "platform/Platform.h"
#include "platform/ShortcutLibrary.h"

namespace {

// The directory of the running program, as a host path; empty when it cannot be told.
std::string ProgramDir() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  std::string path(buf, static_cast<std::size_t>(n));
  return path.substr(0, path.find_last_of('/'));
}

}  // namespace

bool InstallerStartup(std::string& /*error*/) {
  ClearDriveInfo();
  // The shortcut library is optional: without it the Start Menu entries report that
  // nothing was found.
  if (Platform().HasStartMenu()) LoadShortcutLibrary(ProgramDir());
  return true;
}

void InstallerShutdown() { UnloadShortcutLibrary(); }
