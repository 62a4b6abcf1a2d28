#include "installtree/InstallExtractor.h"

#include "installtree/InstDataRoot.h"
#include "installtree/Notify.h"
#include "strutil/StrUtil.h"

void tInstallExtractor::ShowProgress(uint8_t percent) {
  tRarExtractor::ShowProgress(percent);
  Broadcast(cmFileProgress, percent);
}

void tInstallExtractor::ShowFile(const std::string& path) {
  Broadcast(cmFileName, 0, path);
  AddFileListLine(" Unp " + path);
}

std::string tInstallExtractor::MapOutputName(const std::string& path) { return ApplyNameCase(path); }

void tInstallExtractor::DirCreated(const std::string& path) { AddFileListLine(" Dir " + path); }

bool ExtractArchive(const std::string& archive, const std::string& destination, std::string& failure) {
  tInstallExtractor extractor(archive);
  // A damaged, encrypted or hostile entry fails the archive, although the walk goes on.
  bool whole = extractor.Extract(IncludeTrailingSeparator(destination), true) == eOK && extractor.EntriesInError() == 0;
  failure = whole ? std::string() : extractor.FirstFailure().Text();
  return whole;
}
