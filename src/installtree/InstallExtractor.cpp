#include "installtree/InstallExtractor.h"

#include "installtree/Cancel.h"
#include "installtree/Errors.h"
#include "installtree/InstDataRoot.h"
#include "installtree/Notify.h"
#include "strutil/StrUtil.h"

void tInstallExtractor::ShowProgress(uint8_t percent) {
  tRarExtractor::ShowProgress(percent);
  Broadcast(cmFileProgress, percent);
}

void tInstallExtractor::ShowFile(const std::string& path) {
  Broadcast(cmFileName, 0, EscapeControls(path));
  AddFileListLine(" Unp " + path);
}

std::string tInstallExtractor::MapOutputName(const std::string& path) { return ApplyNameCase(path); }

void tInstallExtractor::DirCreated(const std::string& path) { AddFileListLine(" Dir " + path); }

namespace {

// Ends the walk between two entries once the run is cancelled.
class tCancelCheck : public tRarNotifier {
  bool Aborted() override { return CancelRequested(); }
};

}  // namespace

bool ExtractArchive(const std::string& archive, const std::string& destination, std::string& failure) {
  tInstallExtractor extractor(archive, std::make_unique<tCancelCheck>());
  // A damaged, encrypted or hostile entry fails the archive, although the walk goes on.
  bool whole = extractor.Extract(IncludeTrailingSeparator(destination), true) == eOK && extractor.EntriesInError() == 0;
  // A walk the run's cancel ended is no fault of the archive's.
  if (CancelRequested()) throw eCancelled();
  failure = whole ? std::string() : extractor.FirstFailure().Text();
  return whole;
}
