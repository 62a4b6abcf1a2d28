#pragma once
#include <memory>
#include <string>

#include "installtree/InstDataRoot.h"

// Reads install.dat into a new, pruned tree. Raises eInstDatError for a bad line or an
// empty result, eIoError when the file cannot be opened or read.
std::unique_ptr<tInstDataRoot> ReadInstallDat(const std::string& path);
