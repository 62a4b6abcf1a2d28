#include "app/Startup.h"

#include "app/DriveInfo.h"
#include "platform/Platform.h"
#include "platform/ShortcutLibrary.h"

bool InstallerStartup(std::string& /*error*/) {
  ClearDriveInfo();
  // The shortcut library is optional: without it the Start Menu entries report that
  // nothing was found.
  if (Platform().HasStartMenu()) LoadShortcutLibrary(ProgramDir());
  return true;
}

void InstallerShutdown() { UnloadShortcutLibrary(); }
