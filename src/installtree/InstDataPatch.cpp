/*
 * Implements a patch action: it copies a list of files as the copy action does, then unpacks an
 * archive below the action directory and runs an external update tool on each named update file
 * there. The constructor points the inherited list mode at a TXT file named after the archive. It
 * takes the source directory either literally or from the installer's INI file under [Patches].
 * Install extracts, moves into the work directory and back around the tool runs, and RecordOutcome
 * either records the failure or deletes the update files. The product check compares the update
 * files against the archive's stored contents.
 */
#include "installtree/InstDataPatch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "childproc/Redir.h"
#include "installtree/Errors.h"
#include "installtree/InstDataRoot.h"
#include "installtree/InstallExtractor.h"
#include "installtree/ProductCheck.h"
#include "platform/Platform.h"
#include "platform/SafeFiles.h"
#include "strutil/StrUtil.h"

namespace {

const std::string kTool = "patchd.exe";
const std::string kApplied = "Update Complete!";
const std::string kRefused = "Unable to Update the following files:";

}  // namespace

tInstDataPatch::tInstDataPatch(tLineFields& fields, const tNodeId& id, tInstDataRoot& root)
    : tInstDataCopy(fields, id) {
  // Arg1 becomes '|' plus the archive name with extension TXT, which puts the inherited copy into
  // list mode.
  Archive = Arg1;
  std::string list = "|";  // appended, not "|" + ...: GCC 12 warns falsely on the latter
  list += ForceExtension(Archive, "TXT");
  Arg1 = LimitText(list);
  std::string valueKey = fields.Next();
  auto hash = valueKey.find('#');
  // Without '#' the field is the directory itself; with it, as in "dir#Key", the text after '#' is
  // the INI key and the text before it the default when the key is absent.
  if (hash == std::string::npos) {
    Value = LimitText(valueKey);
  } else {
    IniKey = valueKey.substr(hash + 1);
    std::string value;
    root.GetIniFile().ReadString(root.IniName, "Patches", IniKey, value, valueKey.substr(0, hash));
    Value = LimitText(value);
  }
  // Update file names run until the first empty field, and at least one is required.
  for (std::string item = fields.Next(); !item.empty(); item = fields.Next()) UpdateFiles.push_back(item);
  if (UpdateFiles.empty()) throw eInstDatError("Not enough parameters.");
}

// Kept only while the copy part survives and the archive exists.
bool tInstDataPatch::Prune() { return tInstDataCopy::Prune() && FileExists(Archive); }

void tInstDataPatch::Install() {
  tInstDataCopy::Install();
  // Nothing past the copy step runs for a deselected action.
  if (GetState() == ssNo) return;
  tInstDataRoot& root = *CurrentRoot();
  // The package lies where it was unpacked; on a case-sensitive file system that is the
  // name-cased directory.
  std::string workDir = ApplyNameCase(root.InstallDir() + Arg2);
  bool succeeded = false;
  try {
    AddFileListLine("[Pat " + Archive + "]");
    Log("UnRARing '" + Archive + "'...");
    if (!FileExists(Archive)) throw eChildError("'" + Archive + "' not found.");
    std::string failure;
    // Extracts into ActionDir, while the tool later runs in workDir, its name-cased spelling.
    if (!ExtractArchive(Archive, ActionDir(), failure)) throw eChildError("Error unRARing '" + Archive + "'.", failure);
    Log("~ OK");
    // The previous directory is also where the tool is looked for, since ApplyUpdates takes it as
    // toolDir.
    std::string savedDir = Platform().CurrentDir();
    if (!Platform().ChangeDir(workDir))
      throw eChildError("Error '" + tPlatform::ErrorText(errno) + "' changing to " + workDir);
    try {
      // Any exception from the tool runs still restores the working directory before it
      // propagates.
      succeeded = ApplyUpdates(savedDir);
    } catch (...) {
      Log("");
      Platform().ChangeDir(savedDir);
      throw;
    }
    Log("");
    Platform().ChangeDir(savedDir);
    if (!IniKey.empty()) {
      // The directory the user finally entered is offered again next time.
      root.GetIniFile().WriteString(root.IniName, "Patches", IniKey, Value);
      root.GetIniFile().Save();
    }
  } catch (...) {
    RecordOutcome(false, workDir);
    throw;
  }
  RecordOutcome(succeeded, workDir);
}

void tInstDataPatch::Plan(std::vector<std::string>& lines) const {
  if (GetState() == ssNo) return;
  tInstDataCopy::Plan(lines);
  AddPlanLine(lines, [this] {
    std::string files;
    for (const auto& update : UpdateFiles) files += (files.empty() ? "" : ", ") + update;
    return "Unpack " + Archive + " and apply " + files + " in " + TargetDir();
  });
}

bool tInstDataPatch::ApplyUpdates(const std::string& toolDir) {
  // One flag spans every update file: the last marker line the tool printed decides, so a later
  // success overrides an earlier refusal.
  bool succeeded = false;
  std::string tool = IncludeTrailingSeparator(toolDir) + kTool;
  for (const auto& update : UpdateFiles) {
    Log("+ Applying update file " + update + " in " + Platform().CurrentDir());
    AddFileListLine(" Upd " + update);
    tRedirExec runner;
    // Each update file is passed name-cased as the tool's argument, with the work directory
    // current.
    if (!runner.Execute(tool, ApplyNameCase(update)))
      throw eChildError("Error " + std::to_string(runner.ReturnCode()) + " starting " + kTool + ".");
    // Polls every millisecond, forwarding each output line to the log until the tool exits.
    while (!runner.Terminated()) {
      if (!runner.MessageReady()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      std::string line = runner.Message();
      if (line == kApplied) succeeded = true;
      if (line == kRefused) succeeded = false;
      Log(line);
    }
  }
  return succeeded;
}

void tInstDataPatch::RecordOutcome(bool succeeded, const std::string& workDir) {
  // On failure the update files stay in place.
  if (!succeeded) {
    Log("Update failed, *.upd files not deleted to allow for manual update.");
    CurrentRoot()->Run.FailedPackages.push_back(Title);
    MarkFailed();
    return;
  }
  // Below the extraction directory only, and never through a link planted on the way.
  tSafeTree work(workDir);
  for (const auto& update : UpdateFiles)
    if (work.RemoveFile(ApplyNameCase(update)) != 0) Log("Could not delete file " + update);
}

void tInstDataPatch::CheckProduct(tProductCheck& check) const {
  CheckBelow(check, Arg2);
  std::vector<uint64_t> files;
  // known is false when the sources could not be looked at, and the size check then gets no file
  // list.
  bool known = CheckList(check, files);
  if (!IniKey.empty() && CurrentRoot()->IniName.empty())
    check.Fault("no INSTALLINI= line before this one: the installer looks up '" + IniKey + "' in a file named '.INI'");
  const tArchiveContents& contents = check.Archive(Archive, FollowsGroup());
  for (const auto& f : contents.Files) files.push_back(f.Size);
  for (const auto& update : UpdateFiles) {
    if (std::string problem = NameProblem(update); !problem.empty()) {
      check.Fault(problem);
      continue;
    }
    // Stored names are upper case; the package is unpacked below the action directory, where
    // the tool runs.
    std::string stored = UpperCase(update);
    // With a backslash separator, "sub/a.upd" becomes "SUB\A.UPD".
    for (char& c : stored)
      if (c == '/' || c == '\\') c = Platform().PathSep();
    bool inside = std::any_of(contents.Files.begin(), contents.Files.end(),
                              [&](const tArchiveContents::tFile& f) { return f.Name == stored; });
    // Reported only when the archive was found, so an unreadable archive gives no fault for each
    // file here.
    if (contents.Found && !inside) check.Fault("update file '" + update + "' is not in '" + Archive + "'");
  }
  check.RequireUpdateTool();
  // The sizes from the list and the archive are weighed only when both are known; otherwise null
  // is passed.
  check.CheckSize(known && contents.Found ? &files : nullptr);
}
