#include "installtree/InstDataIni.h"

#include "ini/IniFile.h"
#include "installtree/Errors.h"
#include "installtree/InstDataRoot.h"
#include "installtree/ProductCheck.h"
#include "platform/Platform.h"
#include "strutil/StrUtil.h"

void tInstDataIni::Plan(std::vector<std::string>& lines) const {
  AddPlanLine(lines, [this] {
    RequireBelow(Arg1);
    // Spelled as the run will have made it, so that a directory not made yet is not taken
    // for one elsewhere.
    return "Set " + Arg2 + " in " + RequireInside(ApplyNameCase(CurrentRoot()->InstallDir() + Arg1));
  });
}

void tInstDataIni::Install() {
  tInstDataRoot& root = *CurrentRoot();
  RequireBelow(Arg1);
  std::string file = root.InstallDir() + Arg1;
  auto bracket = Arg2.find(']');
  if (bracket == std::string::npos) throw eChildError(kNoSection);
  Log("Updating " + file);
  // A link is written through to its file, which must lie in the installation directory.
  std::string real = RequireInside(file);
  // The first character, normally "[", is dropped.
  std::size_t first = bracket > 0 ? 1 : 0;
  std::string section = Arg2.substr(first, bracket - first);
  std::string key = Arg2.substr(bracket + 1);

  tIniFile ini;
  ini.KeepExtension = true;
  std::string value;
  ini.ReadString(real, section, key, value, "");
  // Part of a file is not the file: nothing is written back.
  if (value.empty() || ini.LoadFailed) throw eChildError("Error: Could not read file");

  bool placed = false;
  if (PosNoCase("{BASEDIR}", value)) {
    value = ReplaceNoCase(value, "{BASEDIR}", std::string(1, tInstDataRoot::kInstallDirMark));
    placed = true;
  }
  if (PosNoCase("{TARGET}", value)) {
    std::string digit = UpperCase(Arg1).find("BIN.OS2") != std::string::npos ? "0" : "1";
    value = ReplaceNoCase(value, "{TARGET}", digit, true);
    placed = true;
  }
  if (placed) value = root.ApplyNameCaseAround(value);
  for (char& c : value)
    if (c == ';') c = Platform().PathListSep();

  ini.WriteString(real, section, key, value);
  if (!ini.Save()) {
    ini.Modified = false;  // the file stays as it was; do not try again on the way out
    throw eChildError("Error: Could not write file");
  }
  Log("~ OK");
}

void tInstDataIni::CheckProduct(tProductCheck& check) const {
  CheckBelow(check, Arg1);
  if (Arg2.find(']') == std::string::npos) check.Fault(kNoSection);
  tInstDataLeaf::CheckProduct(check);
}
