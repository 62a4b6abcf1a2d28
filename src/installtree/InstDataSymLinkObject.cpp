#include "installtree/InstDataSymLinkObject.h"

#include "installtree/InstDataRoot.h"
#include "platform/Platform.h"

void tInstDataSymLinkObject::Install() {
  if (!Platform().HasSymLinks()) return;
  std::string from = CurrentRoot()->InstallDir() + Arg1;
  const std::string& to = Title;
  Log("Create symlink from " + from + " to " + to);
  int rc = Platform().MakeSymLink(from, to);
  if (rc != 0) MarkFailed();
  Log(rc == 0 ? "~ OK" : "~ Failed: rc = " + std::to_string(rc));
}
