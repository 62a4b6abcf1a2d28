#pragma once
#include <string>
#include <vector>

#include "installtree/InstDataCopy.h"

class tInstDataRoot;

// An update package: copies the files of its list like a list-mode copy, unpacks Archive
// and applies each update file with the outside update tool.
class tInstDataPatch : public tInstDataCopy {
 public:
  // Reads the copy fields, the source directory (or its INI lookup) and the update files.
  tInstDataPatch(tLineFields& fields, const tNodeId& id, tInstDataRoot& root);

  bool Prune() override;
  // The copy of the package's files, then the update itself.
  void Plan(std::vector<std::string>& lines) const override;
  // Never pre-selected by the install types.
  bool IsAvailable() const override { return false; }
  // Copies the listed files, unpacks the package and runs the update tool on each update
  // file; a package that was not applied is recorded for the run's summary.
  void Install() override;
  // The copy's checks, the package archive with every update file in it, the update tool and
  // the INI file that remembers the source directory.
  void CheckProduct(tProductCheck& check) const override;

  std::string Archive;
  std::vector<std::string> UpdateFiles;
  std::string IniKey;  // where the source directory is remembered; may be empty

 private:
  // Runs the update tool of `toolDir` on every update file in the current directory; true
  // when the last verdict seen was success.
  bool ApplyUpdates(const std::string& toolDir);
  void RecordOutcome(bool succeeded, const std::string& workDir);
};
