#include "installtree/InstDataRoot.h"

#include <cerrno>
#include <cmath>

#include "installtree/Ask.h"
#include "installtree/Errors.h"
#include "platform/Platform.h"
#include "strutil/StrUtil.h"

namespace {

tInstDataRoot* gCurrentRoot = nullptr;

char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Case conversion of a whole text by mode, then "\" to the path separator.
std::string ConvertCase(const std::string& s, int mode) {
  std::string r = s;
  char sep = Platform().PathSep();
  if (mode == 0) {
    for (char& c : r) c = ToLower(c);
  } else if (mode == 1) {
    for (char& c : r) c = ToUpper(c);
  } else if (mode == 2) {
    for (std::size_t i = 0; i < r.size(); ++i) {
      bool wordStart = i == 0 || s[i - 1] == ' ' || s[i - 1] == '_' || s[i - 1] == sep;
      r[i] = wordStart ? ToUpper(r[i]) : ToLower(r[i]);
    }
  }
  for (char& c : r)
    if (c == '\\') c = sep;
  return r;
}

}  // namespace

tInstDataRoot* CurrentRoot() { return gCurrentRoot; }

std::string ApplyNameCase(const std::string& s) {
  return gCurrentRoot ? gCurrentRoot->ApplyNameCase(s) : ConvertCase(s, 0);
}

tInstDataRoot::tInstDataRoot() : IniFile(std::make_unique<tIniFile>()) { gCurrentRoot = this; }

tInstDataRoot::~tInstDataRoot() {
  if (gCurrentRoot == this) gCurrentRoot = nullptr;
}

void tInstDataRoot::SetParamValue(const std::string& value) {
  std::string v = value;
  if (Platform().IsWin32()) {
    std::size_t n = 0;
    while (n < v.size() && v[n] == Platform().PathSep()) ++n;
    v.erase(0, n);
  } else if (v.empty() || v[0] != '/') {
    v = "/" + v;
  }
  BaseDir = LimitText(v);
}

std::string tInstDataRoot::GetParamPrompt() const {
  return Platform().IsWin32() ? "QX21 base directory (without driveletter)" : "QX21 base directory (from /)";
}

void tInstDataRoot::CollectParams(tParamList& list) {
  list.push_back(this);
  tInstDataParent::CollectParams(list);
}

std::string tInstDataRoot::GetTargetDir() const {
  if (Platform().IsWin32()) return LimitText(std::string(1, Drive) + ":\\" + BaseDir);
  return BaseDir;
}

std::string tInstDataRoot::ApplyNameCase(const std::string& s) const {
  if (!Platform().IsWin32()) {
    // On a case-sensitive file system the directory the user chose must stay as typed, or
    // the files would land somewhere else than FileList.txt and the log.
    std::string target = GetTargetDir();
    std::string prefix = IncludeTrailingSeparator(target);
    if (s == target) return s;
    if (s.compare(0, prefix.size(), prefix) == 0)
      return prefix + ConvertCase(s.substr(prefix.size()), NameCase);
  }
  return ConvertCase(s, NameCase);
}

void tInstDataRoot::SetInstallType(int type) {
  InstallType = type;
  if (type == 0)
    TagAll();
  else if (type == 1 || type == 2)
    SelectAvailable();
}

bool tInstDataRoot::CheckDriveSpace(char drive) {
  int64_t bytes = Platform().FreeBytes(ToUpper(drive) - 'A' + 1);
  auto freeKiB = static_cast<int64_t>(std::llround(static_cast<double>(bytes) / 1024.0));
  if (SizeKiB() <= freeKiB) return true;
  return AskUser("This drive does not have enough free space for all selected components. Continue anyway?",
                 abYesNo) == anYes;
}

void tInstDataRoot::CheckParam() {
  static const std::string kForbidden = ";,=+<>|\"[]'";
  if (BaseDir.empty()) throw eParamError("base directory name required");
  if (BaseDir.find(':') != std::string::npos) throw eParamError("no driveletter allowed in base directory");
  if (BaseDir.find_first_of(kForbidden + Platform().OtherSep()) != std::string::npos)
    throw eParamError("invalid directory name");
  if (!Platform().IsWin32() && BaseDir[0] != '/') throw eParamError("The base directory must start with /");
  std::string target = GetTargetDir();
  if (DirExists(target)) {
    if (AskUser("Directory " + target + " exists.\rUse it?", abYesNo) == anNo)
      throw eParamError("Please enter a different directory.", 1);
    return;
  }
  if (AskUser("Directory " + target + " does not exist.\rCreate it?", abYesNo) == anNo)
    throw eParamError("Please enter a different directory.", 1);
  if (!ForceDirs(ApplyNameCase(target))) throw eParamError("Can't create " + target);
}
