#include "app/Startup.h"

#include "app/DriveInfo.h"

bool InstallerStartup(std::string& /*error*/) {
  ClearDriveInfo();
  return true;
}

void InstallerShutdown() {}
