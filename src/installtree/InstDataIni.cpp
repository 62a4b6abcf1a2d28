#include "installtree/InstDataIni.h"

#include "ini/IniFile.h"
#include "installtree/Errors.h"
#include "installtree/InstDataRoot.h"
#include "platform/Platform.h"
#include "strutil/StrUtil.h"

namespace {

// Replaces every occurrence of `pattern` (without regard to case) in one pass, so a
// replacement that itself holds the pattern cannot make it loop.
std::string ReplaceAllNoCase(const std::string& text, const std::string& pattern, const std::string& by,
                             bool firstOnly = false) {
  std::string lower = LowerCase(text), key = LowerCase(pattern), r;
  std::size_t from = 0;
  for (std::size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, from)) {
    r += text.substr(from, at - from) + by;
    from = at + key.size();
    if (firstOnly) break;
  }
  return r + text.substr(from);
}

}  // namespace

void tInstDataIni::Install() {
  tInstDataRoot& root = *CurrentRoot();
  std::string file = root.InstallDir() + Arg1;
  auto bracket = Arg2.find(']');
  if (bracket == std::string::npos) throw eChildError("No section given.");
  Log("Updating " + file);
  std::string section = Arg2.substr(std::min<std::size_t>(1, bracket), bracket - std::min<std::size_t>(1, bracket));
  std::string key = Arg2.substr(bracket + 1);

  tIniFile ini;
  ini.KeepExtension = true;
  std::string value;
  ini.ReadString(file, section, key, value, "");
  if (value.empty()) throw eChildError("Error: Could not read file");

  bool placed = false;
  if (PosNoCase("{BASEDIR}", value)) {
    value = ReplaceAllNoCase(value, "{BASEDIR}", std::string(1, tInstDataRoot::kInstallDirMark));
    placed = true;
  }
  if (PosNoCase("{TARGET}", value)) {
    std::string digit = UpperCase(Arg1).find("BIN.OS2") != std::string::npos ? "0" : "1";
    value = ReplaceAllNoCase(value, "{TARGET}", digit, true);
    placed = true;
  }
  if (placed) value = root.ApplyNameCaseAround(value);
  for (char& c : value)
    if (c == ';') c = Platform().PathListSep();

  ini.WriteString(file, section, key, value);
  if (!ini.Save()) {
    ini.Modified = false;  // the file stays as it was; do not try again on the way out
    throw eChildError("Error: Could not write file");
  }
  Log("~ OK");
}
