#pragma once
// The dry run's plan: what the run would do, in run order, each action with its target,
// then the space the selection needs against the space available. Nothing is written.

#include <cstdint>
#include <string>
#include <vector>

#include "installtree/InstDataRoot.h"

// `createTarget`: the installation directory does not exist yet and would be created.
std::vector<std::string> InstallPlan(const tInstDataRoot& root, bool createTarget);

// Free KiB where the installation goes: the drive (Win32) or the file system of the
// installation directory, or of its nearest existing parent (Linux); -1 when unknown.
int64_t TargetFreeKiB(const tInstDataRoot& root);
