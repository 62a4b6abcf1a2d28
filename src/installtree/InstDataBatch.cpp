#include "installtree/InstDataBatch.h"

#include <cerrno>

#include "installtree/Errors.h"
#include "installtree/InstDataRoot.h"
#include "platform/Platform.h"
#include "strutil/StrUtil.h"
#include "strutil/TextFile.h"

namespace {

// Numbered backup names tried after ".ORG" before the action gives up.
constexpr int kMaxBackupNumber = 999;

// Moves `file` to the first free backup name; the backup's name, or empty when none worked.
std::string MoveToBackup(const std::string& file) {
  std::string backup = ChangeFileExt(file, ".ORG");
  if (Platform().RenameFile(file, backup)) return backup;
  for (int n = 1; n <= kMaxBackupNumber && errno == EEXIST; ++n) {
    std::string ext = ".";  // appended, not "." + ...: GCC 12 warns falsely on the latter
    ext += std::to_string(n);
    backup = ChangeFileExt(file, ext);
    if (Platform().RenameFile(file, backup)) return backup;
  }
  return std::string();
}

}  // namespace

void tInstDataBatch::Plan(std::vector<std::string>& lines) const {
  AddPlanLine(lines, [this] {
    RequireBelow(Arg1);
    return "Rewrite " + RequireInside(ApplyNameCase(CurrentRoot()->InstallDir() + Arg1)) + ", keeping the original";
  });
}

void tInstDataBatch::Install() {
  tInstDataRoot& root = *CurrentRoot();
  RequireBelow(Arg1);
  std::string file = ApplyNameCase(root.InstallDir() + Arg1);
  Log("Updating " + file);
  // A link is rewritten through to its file, which must lie in the installation directory.
  std::string real = RequireInside(file);
  tFilePtr in = Platform().FileExists(real) ? Platform().OpenFile(real, "rb") : nullptr;
  if (!in) throw eChildError("Cannot open batch file " + file);
  // The new content goes to a fresh file beside the old one: a name of its own, never the
  // batch file itself (".NEW" would be, for a "setup.new" on a case-insensitive drive).
  tTextFileWriter fresh;
  if (!fresh.Begin(real)) throw eChildError("Cannot create temporary batch file " + fresh.TempPath());

  std::string dir = root.PlaceholderDir();
  std::string line;
  bool written = true;
  while (written && ReadLine(in.get(), line)) written = fresh.Add(ReplaceNoCase(line, "{BASEDIR}", dir));
  bool read = !std::ferror(in.get());
  in.reset();
  // Half a batch file must never take the place of the user's one.
  if (!read) throw eChildError("Cannot read batch file " + file);
  if (!written || !fresh.Finish()) throw eChildError("Cannot write temporary batch file " + fresh.TempPath());

  std::string backup = MoveToBackup(real);
  if (backup.empty()) {
    MarkFailed();
    Log("~ Error");
    return;
  }
  if (fresh.Commit()) {
    Log("~ OK");
    return;
  }
  // The original goes back to its name, so the batch file is never missing.
  Platform().RenameFile(backup, real);
  MarkFailed();
  Log("~ Error");
}

void tInstDataBatch::CheckProduct(tProductCheck& check) const {
  CheckBelow(check, Arg1);
  tInstDataLeaf::CheckProduct(check);
}
