#include "installtree/InstDataCopy.h"

#include "installtree/Ask.h"
#include "installtree/Errors.h"
#include "installtree/InstDataRoot.h"
#include "platform/Platform.h"
#include "strutil/StrUtil.h"

void tInstDataCopy::CollectParams(tParamList& list) {
  if (ListMode()) tInstDataParam::CollectParams(list);
}

bool tInstDataCopy::ForEachListLine(
    const std::function<void(const std::string&, const std::string&)>& line) const {
  tFilePtr list = Platform().OpenFile(ListFile(), "rb");
  if (!list) return false;
  std::string text;
  while (ReadLine(list.get(), text)) {
    text = LimitText(text);
    if (text.empty() || text[0] == ';') continue;
    tLineFields fields(text);
    std::string dest = fields.Next();
    std::string source = fields.Next();
    line(dest, source);
  }
  return true;
}

void tInstDataCopy::CheckParam() {
  if (!ListMode()) return;
  if (Value.empty()) throw eParamError("You must enter a source path.");
  if (!DirExists(Value)) throw eParamError("Directory '" + Value + "' does not exist.");
  std::string sourceDir = IncludeTrailingSeparator(Value);
  bool opened = ForEachListLine([&](const std::string&, const std::string& file) {
    std::string src = sourceDir + file;
    if (!FileExists(src) && !FileExists(sourceDir + StripPath(src)))
      throw eParamError("File '" + src + "' does not exist.");
  });
  if (!opened) throw eParamError("Could not open input file '" + ListFile() + "'.");
}

void tInstDataCopy::Install() {
  tInstDataLeaf::Install();
  if (GetState() == ssNo) return;
  AddFileListLine("[Cpy " + Title + "]");
  std::string target = ApplyNameCase(ActionDir());
  if (!ForceDirs(target)) throw eChildError("could not create directory " + target);
  if (ListMode())
    CopyList(target);
  else
    CopySingleFile(target);
}

void tInstDataCopy::CopySingleFile(const std::string& targetDir) {
  if (!FileExists(Arg1)) throw eChildError("'" + Arg1 + "' not found.");
  std::string dst = targetDir + Arg1;
  if (!Platform().CopyFile(Arg1, dst, false)) {
    switch (AskUser("File " + dst + " already exists.\r\noverwrite?", abYesNoCancel)) {
      case anYes:
        if (!Platform().CopyFile(Arg1, dst, true)) throw eChildError("Cannot overwrite file " + dst + ".");
        break;
      case anNo:
        break;
      default:
        throw eCriticalError("Installation aborted by user.");
    }
  }
  Log("'" + Arg1 + "' copied");
}

void tInstDataCopy::CopyList(const std::string& targetDir) {
  std::string sourceDir = IncludeTrailingSeparator(Value);
  bool opened = ForEachListLine([&](const std::string& destField, const std::string& file) {
    std::string sub = (destField == "." || destField == ".\\") ? std::string() : destField;
    std::string dir = ApplyNameCase(IncludeTrailingSeparator(targetDir + sub));
    if (!ForceDirs(dir)) throw eChildError("could not create directory " + dir);
    std::string name = StripPath(file);
    std::string src = sourceDir + file;
    std::string dst = dir + name;
    if (!Platform().CopyFile(src, dst, true)) {
      // The file may also lie directly in the source directory.
      src = sourceDir + name;
      if (!Platform().CopyFile(src, dst, true))
        throw eChildError("error copying \r\n" + src + "\r\nto\r\n" + dst);
    }
    AddFileListLine(" Cpy " + dst);
    Platform().ClearReadOnly(dst);
  });
  if (!opened) throw eChildError("Could not open input file '" + ListFile() + "'.");
}
