#pragma once
// The sample product as the build makes it (demo/product, the packed archives and the update
// tool), copied into a scratch directory as the README's run command does.

#include <string>

#include "testutil/TestUtil.h"

namespace sampleproduct {

namespace fs = testutil::fs;

const fs::path kProduct = INSTALLER_SOURCE_DIR "/demo/product";
const fs::path kArchives = INSTALLER_BINARY_DIR "/demo";
const fs::path kTool = INSTALLER_BINARY_DIR "/tools/patchd/patchd.exe";

// Copies the product into `dir`, with `target` (when given) in place of its /opt/orvane21.
// False when the sample product is not built.
inline bool CopyTo(const fs::path& dir, const std::string& target = std::string()) {
  if (!fs::exists(kArchives / "compiler.rar") || !fs::exists(kTool)) return false;
  fs::copy(kProduct, dir, fs::copy_options::recursive);
  for (const auto& e : fs::directory_iterator(kArchives))
    if (e.path().extension() == ".rar") fs::copy_file(e.path(), dir / e.path().filename());
  fs::copy_file(kTool, dir / "patchd.exe");
  if (target.empty()) return true;
  std::string dat = testutil::ReadFile((dir / "install.dat").string());
  for (std::size_t at; (at = dat.find("/opt/orvane21")) != std::string::npos;) dat.replace(at, 13, target);
  testutil::WriteFile((dir / "install.dat").string(), dat);
  return true;
}

}  // namespace sampleproduct
