/*
 * Plans and creates a symbolic link at Title pointing to Arg1 below the installation directory.
 * Both steps do nothing where the platform lacks symbolic links, and a nonzero return code is
 * logged and marks the node failed.
 */
#include "installtree/InstDataSymLinkObject.h"

#include "installtree/InstDataRoot.h"
#include "platform/Platform.h"

void tInstDataSymLinkObject::Plan(std::vector<std::string>& lines) const {
  if (!Platform().HasSymLinks()) return;
  AddPlanLine(lines, [this] { return "Symbolic link " + Title + " to " + CurrentRoot()->InstallDir() + Arg1; });
}

void tInstDataSymLinkObject::Install() {
  if (!Platform().HasSymLinks()) return;
  std::string from = CurrentRoot()->InstallDir() + Arg1;
  const std::string& to = Title;
  Log("Create symlink from " + from + " to " + to);
  int rc = Platform().MakeSymLink(from, to);
  if (rc != 0) MarkFailed();
  Log(rc == 0 ? "~ OK" : "~ Failed: rc = " + std::to_string(rc));
}
