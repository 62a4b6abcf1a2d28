#include "installtree/InstDataPatch.h"

#include "installtree/Errors.h"
#include "installtree/InstDataRoot.h"
#include "strutil/StrUtil.h"

tInstDataPatch::tInstDataPatch(tLineFields& fields, const tNodeId& id, tInstDataRoot& root)
    : tInstDataCopy(fields, id) {
  Archive = Arg1;
  Arg1 = LimitText("|" + ForceExtension(Archive, "TXT"));
  std::string valueKey = fields.Next();
  auto hash = valueKey.find('#');
  if (hash == std::string::npos) {
    Value = LimitText(valueKey);
  } else {
    IniKey = valueKey.substr(hash + 1);
    std::string value;
    root.GetIniFile().ReadString(root.IniName, "Patches", IniKey, value, valueKey.substr(0, hash));
    Value = LimitText(value);
  }
  for (std::string item = fields.Next(); !item.empty(); item = fields.Next()) UpdateFiles.push_back(item);
  if (UpdateFiles.empty()) throw eInstDatError("Not enough parameters.");
}

bool tInstDataPatch::Prune() { return tInstDataCopy::Prune() && FileExists(Archive); }
