#include "installtree/InstDataBatch.h"

#include <cerrno>

#include "installtree/Errors.h"
#include "installtree/InstDataRoot.h"
#include "platform/Platform.h"
#include "strutil/StrUtil.h"

namespace {

// Numbered backup names tried after ".ORG" before the action gives up.
constexpr int kMaxBackupNumber = 999;

// Moves `file` to the first free backup name; the backup's name, or empty when none worked.
std::string MoveToBackup(const std::string& file) {
  std::string backup = ChangeFileExt(file, ".ORG");
  if (Platform().RenameFile(file, backup)) return backup;
  for (int n = 1; n <= kMaxBackupNumber && errno == EEXIST; ++n) {
    backup = ChangeFileExt(file, "." + std::to_string(n));
    if (Platform().RenameFile(file, backup)) return backup;
  }
  return std::string();
}

}  // namespace

void tInstDataBatch::Install() {
  tInstDataRoot& root = *CurrentRoot();
  std::string file = ApplyNameCase(root.InstallDir() + Arg1);
  Log("Updating " + file);
  tFilePtr in = Platform().OpenFile(file, "rb");
  if (!in) throw eChildError("Cannot open batch file " + file);
  std::string fresh = ChangeFileExt(file, ".NEW");
  tFilePtr out = Platform().OpenFile(fresh, "wb");
  if (!out) throw eChildError("Cannot create temporary batch file " + fresh);

  std::string dir = root.GetTargetDir();
  std::string line;
  bool ok = true;
  while (ok && ReadLine(in.get(), line)) ok = WriteLine(out.get(), ReplaceNoCase(line, "{BASEDIR}", dir));
  ok = ok && !std::ferror(in.get()) && std::fflush(out.get()) == 0;
  in.reset();
  if (std::fclose(out.release()) != 0) ok = false;
  if (!ok) {
    // Half a batch file must never take the place of the user's one.
    Platform().RemoveFile(fresh);
    throw eChildError("Cannot write temporary batch file " + fresh);
  }
  Platform().CopyPermissions(file, fresh);

  std::string backup = MoveToBackup(file);
  if (backup.empty()) {
    Platform().RemoveFile(fresh);
    Log("~ Error");
    return;
  }
  if (Platform().RenameFile(fresh, file)) {
    Log("~ OK");
    return;
  }
  // The original goes back to its name, so the batch file is never missing.
  Platform().RenameFile(backup, file);
  Log("~ Error");
}
