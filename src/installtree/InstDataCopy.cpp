/*
 * Copies one file (Arg1), or in list mode every file a list file names, from the source directory
 * held as the parameter value into the target directory. ForEachListLine reads the list for all
 * its users alike, handing on each line's destination and source fields: CheckParam refuses a
 * source directory before the run, CopyList copies at install time, and CheckList reports faults
 * and gathers source sizes for the product check. Install checks names, records a file-list header
 * and makes the target before either copy.
 */
#include "installtree/InstDataCopy.h"

#include <unordered_set>

#include "installtree/Ask.h"
#include "installtree/Cancel.h"
#include "installtree/Errors.h"
#include "installtree/InstDataRoot.h"
#include "installtree/ProductCheck.h"
#include "platform/Platform.h"
#include "strutil/StrUtil.h"

namespace {

const std::string kInstallerDirectory = "installer's directory";

}  // namespace

// Only list mode asks for a parameter, the source directory.
void tInstDataCopy::CollectParams(tParamList& list) {
  if (ListMode()) tInstDataParam::CollectParams(list);
}

bool tInstDataCopy::ForEachListLine(
    const std::function<void(const std::string&, const std::string&, int)>& line) const {
  tFilePtr list = Platform().OpenFile(ListFile(), "rb");
  // False only when the list file cannot be opened; a list without usable lines still gives true.
  if (!list) return false;
  std::string text;
  // Every physical line is numbered, skipped ones too, so the numbers in messages match the file.
  for (int number = 1; ReadLine(list.get(), text); ++number) {
    text = LimitText(text);
    if (text.empty() || text[0] == ';') continue;
    tLineFields fields(text);
    // Destination first, then source; a missing field reads as empty.
    std::string dest = fields.Next();
    std::string source = fields.Next();
    line(dest, source, number);
  }
  return true;
}

std::string tInstDataCopy::ListLineProblem(const std::string& dest, const std::string& file) {
  std::string problem = NameProblem(dest);
  // The destination's problem wins; the source is judged only when the destination has none.
  return problem.empty() ? NameProblem(file, "source directory") : problem;
}

void tInstDataCopy::CheckParam() {
  if (!ListMode()) return;
  if (Value.empty()) throw eParamError("You must enter a source path.");
  if (!DirExists(Value)) throw eParamError("Directory '" + Value + "' does not exist.");
  if (std::string problem = NameProblem(ListFile(), kInstallerDirectory); !problem.empty()) throw eParamError(problem);
  std::string sourceDir = IncludeTrailingSeparator(Value);
  bool opened = ForEachListLine([&](const std::string& dest, const std::string& file, int) {
    if (std::string problem = ListLineProblem(dest, file); !problem.empty()) throw eParamError(problem);
    std::string src = sourceDir + file;
    // A source is found below the source directory as written, else by its bare name directly in
    // it: for sub/a.txt, first <source>/sub/a.txt, then <source>/a.txt.
    if (!FileExists(src) && !FileExists(sourceDir + StripPath(src)))
      throw eParamError("File '" + src + "' does not exist.");
  });
  // The parameter is refused, not the run, when the list cannot be opened.
  if (!opened) throw eParamError("Could not open input file '" + ListFile() + "'.");
}

void tInstDataCopy::Plan(std::vector<std::string>& lines) const {
  if (GetState() == ssNo) return;
  AddPlanLine(lines, [this] {
    if (!ListMode()) return "Copy " + Arg1 + " into " + TargetDir();
    RequireBelow(ListFile(), kInstallerDirectory);
    return "Copy the files of " + ListFile() + " from " + Value + " into " + TargetDir();
  });
}

void tInstDataCopy::Install() {
  // The base step runs first, even for an unselected node, which then stops here.
  tInstDataLeaf::Install();
  if (GetState() == ssNo) return;
  // Names are checked before anything is recorded or made.
  RequireBelow(ListMode() ? ListFile() : Arg1, ListMode() ? kInstallerDirectory : kInstallationDirectory);
  std::string target = TargetDir();
  AddFileListLine("[Cpy " + Title + "]");
  if (!ForceDirs(target)) throw eChildError("could not create directory " + target);
  if (ListMode())
    CopyList(target);
  else
    CopySingleFile(target);
}

void tInstDataCopy::CopySingleFile(const std::string& targetDir) {
  if (!FileExists(Arg1)) throw eChildError("'" + Arg1 + "' not found.");
  std::string dst = targetDir + Arg1;
  RequireInside(Platform().EnginePathBeside(dst, std::string()));
  // The first copy never overwrites; any failure of it is put to the overwrite question, which an
  // answer file can answer as qnOverwrite.
  if (!Platform().CopyFile(Arg1, dst, false)) {
    switch (AskUser("File " + dst + " already exists.\r\noverwrite?", abYesNoCancel, qnOverwrite)) {
      case anYes:
        if (!Platform().CopyFile(Arg1, dst, true)) throw eChildError("Cannot overwrite file " + dst + ".");
        break;
      // No keeps the existing file.
      case anNo:
        break;
      // Cancel, or any other answer, ends the whole installation.
      default:
        // A box closed because the run was cancelled is no answer of the user's.
        if (CancelRequested()) throw eCancelled();
        throw eCriticalError("Installation aborted by user.");
    }
  }
  Log("'" + Arg1 + "' copied");
}

void tInstDataCopy::CopyList(const std::string& targetDir) {
  std::string sourceDir = IncludeTrailingSeparator(Value);
  // Destination directories this copy has checked and made: many files share one, and each
  // is checked and made only once.
  std::unordered_set<std::string> ready;
  bool opened = ForEachListLine([&](const std::string& destField, const std::string& file, int) {
    // The file in hand is complete; a cancelled run stops before the next one.
    if (CancelRequested()) throw eCancelled();
    if (std::string problem = ListLineProblem(destField, file); !problem.empty()) throw eChildError(problem);
    // A destination of "." or ".\" means the target directory itself.
    std::string sub = (destField == "." || destField == ".\\") ? std::string() : destField;
    // Keys end in a separator and are in the name case, so equal directories meet as one entry in
    // ready.
    std::string dir = ApplyNameCase(IncludeTrailingSeparator(targetDir + sub));
    if (!ready.count(dir)) {
      RequireInside(dir);
      if (!ForceDirs(dir)) throw eChildError("could not create directory " + dir);
      ready.insert(dir);
    }
    // The copy takes the bare name: for destination bin and file x/y.dll the file lands as y.dll
    // in the bin directory below the target, not in bin/x.
    std::string name = StripPath(file);
    std::string src = sourceDir + file;
    std::string dst = dir + name;
    // Copied writable: the read-only bit of the source is cleared on the new file itself.
    if (!Platform().CopyFile(src, dst, true, true)) {
      // The file may also lie directly in the source directory.
      src = sourceDir + name;
      if (!Platform().CopyFile(src, dst, true, true))
        throw eChildError("error copying \r\n" + src + "\r\nto\r\n" + dst);
    }
    // Each copied file gets its own file-list line under the header Install wrote.
    AddFileListLine(" Cpy " + dst);
  });
  // A list that cannot be opened fails only this node.
  if (!opened) throw eChildError("Could not open input file '" + ListFile() + "'.");
}

// True only when the source directory exists and every listed file was found there, so that files
// holds all their sizes and the size can be judged.
bool tInstDataCopy::CheckList(tProductCheck& check, std::vector<uint64_t>& files) const {
  if (std::string problem = NameProblem(ListFile(), kInstallerDirectory); !problem.empty()) {
    check.Fault(problem);
    return false;
  }
  // The files are looked for only where the line proposes a directory that is there: a
  // proposal may also name a place on the user's machine.
  bool sources = !Value.empty() && DirExists(Value);
  std::string sourceDir = IncludeTrailingSeparator(Value);
  bool complete = true;  // every file found, so that the size can be judged
  bool opened = ForEachListLine([&](const std::string& dest, const std::string& file, int number) {
    std::string where = ListFile() + " line " + std::to_string(number) + ": ";
    if (std::string problem = ListLineProblem(dest, file); !problem.empty()) return check.Fault(where + problem);
    if (file.empty()) return check.Fault(where + "no file to copy");
    // Without sources only the names and the presence of a file are checked.
    if (!sources) return;
    std::string src = sourceDir + file;
    if (!FileExists(src)) src = sourceDir + StripPath(src);
    if (!FileExists(src)) {
      complete = false;
      return check.Fault(where + "File '" + sourceDir + file + "' does not exist.");
    }
    files.push_back(check.SourceFileSize(src));
  });
  if (!opened) {
    check.Fault("Could not open input file '" + ListFile() + "'.");
    return false;
  }
  // ListFileRead is reported only for a list that opened.
  check.ListFileRead();
  if (Prompt.empty())
    check.Fault("no prompt: the page that asks for the source directory of '" + ListFile() + "' has an empty label");
  if (Value.empty())
    check.Note("the files of '" + ListFile() + "' are not looked for: the user names their directory at install time");
  else if (!DirExists(Value))
    check.Note("the files of '" + ListFile() + "' are not looked for: the proposed directory '" + Value +
               "' is not here");
  return sources && complete;
}

void tInstDataCopy::CheckProduct(tProductCheck& check) const {
  CheckBelow(check, Arg2);
  std::vector<uint64_t> files;
  bool known = false;
  if (ListMode()) {
    known = CheckList(check, files);
  } else if (std::string problem = NameProblem(Arg1); !problem.empty()) {
    check.Fault(problem);
  } else if (!FileExists(Arg1)) {
    check.Fault("'" + Arg1 + "' not found.");
  } else {
    files.push_back(check.SourceFileSize(Arg1));
    known = true;
  }
  // When not every size is known, CheckSize gets no list.
  check.CheckSize(known ? &files : nullptr);
}
