#pragma once
// The installer's extractor: every file it unpacks lands in FileList.txt and the progress
// box, and every output name takes the chosen name case.

#include <string>

#include "unrar/RarExtractor.h"

class tInstallExtractor : public tRarExtractor {
 public:
  using tRarExtractor::tRarExtractor;
  void ShowProgress(uint8_t percent) override;
  void ShowFile(const std::string& path) override;
  std::string MapOutputName(const std::string& path) override;
  void DirCreated(const std::string& path) override;
};

// Extracts the archive below `destination` with paths. True only when the whole archive
// came out: the walk ended with eOK and no entry was in error. Otherwise `failure` names the
// first entry that failed and why. Raises eCancelled when the run was cancelled (the walk
// stops between two entries).
bool ExtractArchive(const std::string& archive, const std::string& destination, std::string& failure);
