/*
 * Holds the root of the installation tree: the base directory as a wizard parameter and its
 * checks, the target path and its free space, the name-case rule, and the run itself. A file-level
 * pointer names the one current root. The constructor sets it and the destructor clears it, so
 * free functions such as ApplyNameCase and AddFileListLine reach the live root without being
 * passed one. Install resets Run and walks the children inside a run scope. It then writes
 * FileList.txt, logs the summary and broadcasts the log save, in that order, because each of these
 * reads what the walk recorded.
 */
#include "installtree/InstDataRoot.h"

#include <cerrno>
#include <cmath>
#include <ctime>

#include "installtree/Ask.h"
#include "installtree/Cancel.h"
#include "installtree/Errors.h"
#include "installtree/Notify.h"
#include "platform/Platform.h"
#include "strutil/StrUtil.h"
#include "strutil/TextFile.h"

namespace {

// The constructor sets this and only the same root's destructor clears it. When a second root is
// built it replaces the first, and the first root's destructor then leaves the pointer alone.
tInstDataRoot* gCurrentRoot = nullptr;

// Case conversion by mode of the text from `from` on, then "\\" to the path separator `sep`,
// in place.
void ConvertCase(std::span<char> r, std::size_t from, int mode, char sep) {
  // The converted range is [from, size), so `from` equal to the size converts nothing; `from` must
  // not exceed the size.
  char* const begin = r.data() + from;
  char* const end = r.data() + r.size();
  // Modes 0 and 1 turn "\\" into `sep` in the same pass and return. Mode 2 and any other mode go
  // on to the separator loop at the end. Example for mode 2: "my prog_a" becomes "My Prog_A".
  switch (mode) {
    case 0:
      for (char* c = begin; c != end; ++c) *c = *c == '\\' ? sep : LowerChar(*c);
      return;
    case 1:
      for (char* c = begin; c != end; ++c) *c = *c == '\\' ? sep : UpperChar(*c);
      return;
    case 2:
      // Blanks, "_" and separators look the same in either case, so the converted left
      // neighbour tells a word start as well as the original.
      for (char* c = begin; c != end; ++c) {
        bool wordStart = c == begin || c[-1] == ' ' || c[-1] == '_' || c[-1] == sep;
        *c = wordStart ? UpperChar(*c) : LowerChar(*c);
      }
      break;
    default:
      break;
  }
  // This loop is reached by mode 2 and by any unknown mode; an unknown mode keeps the case as it
  // is.
  for (char* c = begin; c != end; ++c)
    if (*c == '\\') *c = sep;
}

}  // namespace

// This is null before any root is built and after the current one is destroyed.
tInstDataRoot* CurrentRoot() { return gCurrentRoot; }

std::string ApplyNameCase(const std::string& s) {
  std::string r = s;
  ApplyNameCaseInPlace(r);
  return r;
}

// With no root, the text is lower-cased from its first character, and there is no base-directory
// exemption.
void ApplyNameCaseInPlace(std::span<char> s) {
  if (gCurrentRoot)
    gCurrentRoot->ApplyNameCaseInPlace(s);
  else
    ConvertCase(s, 0, 0, Platform().PathSep());
}

// The line is dropped when there is no root. Otherwise it goes into the run's list, which
// WriteFileList writes out after the walk.
void AddFileListLine(const std::string& line) {
  if (gCurrentRoot) gCurrentRoot->Run.FileListLines.push_back(LimitText(EscapeControls(line)));
}

// The INI object is made here, so GetIniFile can always dereference it.
tInstDataRoot::tInstDataRoot() : IniFile(std::make_unique<tIniFile>()) { gCurrentRoot = this; }

tInstDataRoot::~tInstDataRoot() {
  if (gCurrentRoot == this) gCurrentRoot = nullptr;
}

// Win32 strips leading separators because GetTargetDir adds the drive and ":\\" itself: "\\apps"
// becomes "apps", then "C:\\apps". Linux adds a missing leading "/": "opt/x" becomes "/opt/x", and
// empty input becomes "/".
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

// The root adds itself before its children, so the base directory is the first parameter.
void tInstDataRoot::CollectParams(tParamList& list) {
  list.push_back(this);
  tInstDataParent::CollectParams(list);
}

// Example: Drive 'D' and BaseDir "apps" give "D:\\apps". BaseDir is used as stored.
std::string tInstDataRoot::GetTargetDir() const {
  if (Platform().IsWin32()) return LimitText(std::string(1, Drive) + ":\\" + BaseDir);
  return BaseDir;
}

std::string tInstDataRoot::ApplyNameCase(const std::string& s) const {
  std::string r = s;
  ApplyNameCaseInPlace(r);
  return r;
}

void tInstDataRoot::ApplyNameCaseInPlace(std::span<char> chars) const {
  // Returning on empty input means s[0] is never read from an empty span.
  if (chars.empty()) return;
  const std::string_view s(chars.data(), chars.size());
  const tPlatform& platform = Platform();
  const char sep = platform.PathSep();
  std::size_t from = 0;
  // Only absolute Linux paths are compared with BaseDir. With BaseDir "/Opt/App" and s
  // "/Opt/App/Bin": hasSep is false, prefix is 9 and s[8] is '/', so from is 9 and only "Bin" is
  // converted. "/Opt/AppX" fails the separator test and is converted whole.
  if (s[0] == '/' && !platform.IsWin32()) {
    // On a case-sensitive file system the directory the user chose must stay as typed, or
    // the files would land somewhere else than FileList.txt and the log.
    const std::string& target = BaseDir;
    // The base directory itself is left entirely as typed, with neither case nor separators
    // touched.
    if (s == target) return;
    bool hasSep = !target.empty() && target.back() == sep;
    std::size_t prefix = target.size() + (hasSep ? 0 : 1);
    if (s.size() >= prefix && s.compare(0, target.size(), target) == 0 && (hasSep || s[target.size()] == sep))
      from = prefix;
  }
  ConvertCase(chars, from, NameCase, sep);
}

// Trailing separators are dropped: "/opt/app/" becomes "/opt/app". A bare "/" becomes empty, so
// the mark followed by "/x" gives "/x" rather than "//x".
std::string tInstDataRoot::PlaceholderDir() const {
  std::string dir = GetTargetDir();
  while (dir.size() > 1 && dir.back() == Platform().PathSep()) dir.pop_back();
  if (dir.size() == 1 && dir[0] == Platform().PathSep()) dir.clear();
  return dir;
}

// Win32 inserts the directory first and then converts everything. Linux converts the text first
// and then inserts the directory, so the typed case survives.
std::string tInstDataRoot::ApplyNameCaseAround(const std::string& text) const {
  std::string dir = PlaceholderDir();
  std::string r;
  if (Platform().IsWin32()) {
    for (char c : text) c == kInstallDirMark ? r += dir : r += c;
    ConvertCase(r, 0, NameCase, Platform().PathSep());
    return r;
  }
  std::string converted = text;
  ConvertCase(converted, 0, NameCase, Platform().PathSep());
  for (char c : converted) c == kInstallDirMark ? r += dir : r += c;
  return r;
}

std::string tInstDataRoot::InstallDir() const { return IncludeTrailingSeparator(GetTargetDir()); }

// Any other type value is only recorded and leaves the selection as it is.
void tInstDataRoot::SetInstallType(int type) {
  InstallType = type;
  if (type == 0)
    TagAll();
  else if (type == 1 || type == 2)
    SelectAvailable();
}

// FreeBytes takes a 1-based drive number: 'A' is 1 and 'c' is 3. llround rounds halves away from
// zero, so 1536 bytes count as 2 KiB.
int64_t tInstDataRoot::DriveFreeKiB(char drive) {
  int64_t bytes = Platform().FreeBytes(UpperChar(drive) - 'A' + 1);
  return static_cast<int64_t>(std::llround(static_cast<double>(bytes) / 1024.0));
}

int64_t tInstDataRoot::TargetFreeBytes() const {
  std::string dir = GetTargetDir();
  char sep = Platform().PathSep();
  // The loop climbs to the nearest existing ancestor: "/opt/new/app", then "/opt/new", then
  // "/opt". A cut at index 0 keeps "/". A name with no separator becomes empty, which gives -1.
  while (!dir.empty() && !DirExists(dir)) {
    std::size_t cut = dir.find_last_of(sep);
    dir = cut == std::string::npos ? std::string() : cut == 0 ? std::string(1, sep) : dir.substr(0, cut);
  }
  return dir.empty() ? -1 : Platform().FreeBytesAt(dir);
}

std::string ShortOfSpaceQuestion(int64_t requiredKiB, int64_t freeBytes) {
  // Required MiB round up and free MiB round down. For example, 1500 KiB required against
  // 1,200,000 free bytes (1171 KiB) gives "2 MiB required, 1 MiB available".
  if (freeBytes < 0 || requiredKiB <= 0 || requiredKiB <= freeBytes / 1024) return std::string();
  int64_t requiredMiB = (requiredKiB + 1023) / 1024, freeMiB = freeBytes / (1024 * 1024);
  return "Not enough free space: " + std::to_string(requiredMiB) + " MiB required, " + std::to_string(freeMiB) +
         " MiB available. Install anyway?";
}

bool tInstDataRoot::CheckTargetSpace() {
  std::string question = ShortOfSpaceQuestion(SizeKiB(), TargetFreeBytes());
  return question.empty() || AskUser(question, abYesNo, qnLowSpace) == anYes;
}

bool tInstDataRoot::CheckDriveSpace(char drive) {
  // Unlike CheckTargetSpace, this check has no unknown-space case: the comparison with the drive's
  // KiB always decides.
  if (SizeKiB() <= DriveFreeKiB(drive)) return true;
  return AskUser("This drive does not have enough free space for all selected components. Continue anyway?",
                 abYesNo, qnLowSpace) == anYes;
}

void tInstDataRoot::CheckBaseDirName() const {
  static const std::string kForbidden = ";,=+<>|\"[]'";
  // The rules run in order and the first one broken throws. The empty test comes first, so
  // BaseDir[0] below is never read from an empty name.
  if (BaseDir.empty()) throw eParamError("base directory name required");
  if (BaseDir.find(':') != std::string::npos) throw eParamError("no driveletter allowed in base directory");
  if (BaseDir.find_first_of(kForbidden + Platform().OtherSep()) != std::string::npos)
    throw eParamError("invalid directory name");
  if (!Platform().IsWin32() && BaseDir[0] != '/') throw eParamError("The base directory must start with /");
}

// Returns true only for a missing directory when `create` is false. An existing directory, or one
// created here, gives false. Answering No throws, which sends the user back for another directory.
bool tInstDataRoot::CheckBaseDir(bool create) {
  CheckBaseDirName();
  std::string target = GetTargetDir();
  if (DirExists(target)) {
    if (AskUser("Directory " + target + " exists.\rUse it?", abYesNo, qnUseExisting) == anNo)
      throw eParamError(kDifferentDirectory, 1);
    return false;
  }
  if (AskUser("Directory " + target + " does not exist.\rCreate it?", abYesNo, qnCreateDir) == anNo)
    throw eParamError(kDifferentDirectory, 1);
  if (!create) return true;
  CreateTargetDir();
  return false;
}

void tInstDataRoot::CreateTargetDir() {
  std::string target = GetTargetDir();
  // The directory is created in its name-case form, so it matches the names written beneath it;
  // the error message shows the form as typed.
  if (!ForceDirs(ApplyNameCase(target))) throw eParamError("Can't create " + target);
}

// ------------------------------------------------------------------------------- the run

namespace {

// Local date and time in the locale's short date and long time forms.
std::string LocalDateTime() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[128];
  // strftime returns 0 when the text does not fit `buf`, which yields an empty string.
  std::size_t n = std::strftime(buf, sizeof buf, "%x %X", &tm);
  return std::string(buf, n);
}

}  // namespace

void tInstDataRoot::Install() {
  // Run is reset so that file-list lines, failed packages and flags from an earlier run do not
  // carry over.
  Run = tRunState();
  {
    // The scope covers only the walk. The normal and the cancelled paths reach the record written
    // after it; the two other catches rethrow and skip it.
    tRunScope running;
    try {
      Log("Orvane v2.1 Installation Process Log");
      Log("Installation started " + LocalDateTime());
      Log("");
      tInstDataParent::Install();
    } catch (const eCancelled& e) {
      Run.Cancelled = true;
      Log("");
      Log(e.what());
    } catch (const eCriticalError& e) {
      Run.Aborted = true;
      Run.Signal = StopSignal();
      Log(e.what());
      Log("! Installation aborted due to this error.");
      // The critical error is rethrown with an "Installation aborted." prefix, and no file list or
      // summary is written.
      throw eCriticalError(std::string("Installation aborted.\r\n") + e.what());
    } catch (const std::exception& e) {
      Run.Aborted = true;
      Run.Signal = StopSignal();
      Log(e.what());
      throw;
    }
    // A signal that came with the last action cancelled nothing, but still ends the program.
    Run.Signal = StopSignal();
  }
  // The log save comes last so that the summary lines are part of the saved log.
  WriteFileList();
  LogSummary();
  Broadcast(cmSaveLog, 0, InstallDir() + "qxinst.log");
}

void tInstDataRoot::WriteFileList() {
  // The file gets a header and a blank line, then the run's lines, a blank line and "End of log".
  std::vector<std::string> lines = {"Orvane v2.1 Installation File List - detailed", ""};
  lines.insert(lines.end(), Run.FileListLines.begin(), Run.FileListLines.end());
  lines.push_back("");
  lines.push_back("End of log");
  std::string path = InstallDir() + "FileList.txt", error;
  // The run goes on without it, but a list that was not written is not passed off as saved.
  if (!WriteTextFile(path, lines, error)) Log("Could not write " + path + ": " + error);
}

void tInstDataRoot::LogSummary() {
  // A cancelled run said so where it stopped.
  if (!Run.Cancelled) {
    Log("");
    Log(Run.FailedActions() > 0 ? Run.FailureText() : "Installation complete.");
  }
  // One line is logged per failed package, in the order they were recorded.
  if (!Run.FailedPackages.empty()) {
    Log("");
    Log(std::to_string(Run.FailedPackages.size()) + " source code upgrades were not applied successfully,");
    Log("probably because the original files have been modified.");
    Log("The following packages were not successfully applied:");
    for (const auto& p : Run.FailedPackages) Log(" - " + p);
    Log("");
    Log("Please review the log to determine the exact cause of the failure.");
  }
  Log("");
  // Each personality names the two files as they are written.
  if (Platform().IsWin32()) {
    Log("The content of this log window has been saved to QXINST.LOG in the");
    Log("installation directory; a detailed filelist has been stored in FILELIST.TXT.");
  } else {
    Log("The content of this log window has been saved to qxinst.log in the");
    Log("installation directory; a detailed filelist has been stored in FileList.txt.");
  }
  Log("");
  Log("Thank you for using Orvane!");
}
