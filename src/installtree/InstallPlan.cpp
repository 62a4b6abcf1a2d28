/*
 * Builds the dry-run text from the root: a header, the optional create line, the nodes' plan
 * lines, the two record files, then required against available space.
 */
#include "installtree/InstallPlan.h"

#include "platform/Platform.h"

// Win32 rounds the drive's space to the nearest KiB; elsewhere bytes are truncated, so 1535 bytes
// give 1 KiB.
int64_t TargetFreeKiB(const tInstDataRoot& root) {
  if (Platform().IsWin32()) return tInstDataRoot::DriveFreeKiB(root.Drive);
  int64_t bytes = root.TargetFreeBytes();
  return bytes < 0 ? -1 : bytes / 1024;
}

std::vector<std::string> InstallPlan(const tInstDataRoot& root, bool createTarget) {
  std::string dir = root.InstallDir();
  std::vector<std::string> lines = {"Installation plan for " + root.ProductTitle() + " in " + root.GetTargetDir() + ":"};
  if (createTarget) lines.push_back("Create the installation directory " + root.ApplyNameCase(root.GetTargetDir()));
  root.Plan(lines);
  lines.push_back("Write " + dir + "FileList.txt and " + dir + "qxinst.log");
  int64_t required = root.SizeKiB(), available = TargetFreeKiB(root);
  std::string space = "Space required: " + std::to_string(required) + " KiB; available: ";
  // Unknown space prints "unknown" and never adds "(not enough)".
  if (available < 0)
    space += "unknown";
  else
    space += std::to_string(available) + " KiB" + (available < required ? " (not enough)" : "");
  lines.push_back(space);
  return lines;
}
