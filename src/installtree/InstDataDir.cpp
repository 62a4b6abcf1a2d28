/*
 * Creates the action directory below the installation directory: planning describes it, installing
 * creates every missing level and records it in the file list, and the product check vets Arg2.
 */
#include "installtree/InstDataDir.h"

#include "installtree/Errors.h"
#include "installtree/InstDataRoot.h"
#include "strutil/StrUtil.h"

void tInstDataDir::Plan(std::vector<std::string>& lines) const {
  AddPlanLine(lines, [this] { return "Create directory " + TargetDir(); });
}

void tInstDataDir::Install() {
  std::string dir = TargetDir();
  if (!ForceDirs(dir)) throw eCriticalError("could not create directory " + dir);
  AddFileListLine(" Dir " + dir);
}

void tInstDataDir::CheckProduct(tProductCheck& check) const {
  CheckBelow(check, Arg2);
  tInstDataLeaf::CheckProduct(check);
}
