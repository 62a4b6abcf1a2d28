/*
 * Implements the behaviour shared by every action of the tree and by the action that asks for a
 * value. A leaf reads its size and two arguments from its line. Its effective state comes from its
 * own raw state or, when it is not selectable, from its parent, and it adds at most one item to
 * counts. The path helpers turn Arg2 into a directory below the installation directory. They
 * refuse names that climb out and paths that leave through a symbolic link, and Plan and the
 * product check reuse those checks to report what Install would refuse.
 */
#include "installtree/InstDataLeaf.h"

#include <cerrno>

#include "installtree/Errors.h"
#include "installtree/InstDataRoot.h"
#include "installtree/Notify.h"
#include "installtree/ProductCheck.h"
#include "platform/Platform.h"
#include "strutil/StrUtil.h"

tInstDataLeaf::tInstDataLeaf(tLineFields& fields, std::string_view id) : tInstData(fields, id) {
  // A malformed size counts as 0 KiB: the reader reports no error for it, and 0 neither
  // inflates the space check nor hides a real requirement behind a wrapped number.
  if (!ParseInt32(fields.NextView(), OwnSizeKiB)) OwnSizeKiB = 0;
  Arg1 = fields.NextView().substr(0, kMaxText);
  if (!Arg1.empty()) ApplyNameCaseInPlace(Arg1.Chars());
  Arg2 = fields.NextView().substr(0, kMaxText);
  if (!Arg2.empty()) ApplyNameCaseInPlace(Arg2.Chars());
}

tSelectState tInstDataLeaf::GetState() const {
  // A selectable leaf answers its own tick. A mandatory or hidden one is off only when its parent
  // is off, so a parent reading ssPart still counts as on.
  if (InSet(RawState(), kSelectable)) return RawState();
  return Parent && Parent->GetState() == ssNo ? ssNo : ssYes;
}

void tInstDataLeaf::SetState(tSelectState s) {
  if (InSet(RawState(), kSelectable)) {
    // Toggles rather than stores s: any request other than the current raw state, ssPart included,
    // flips between ssYes and ssNo.
    if (s != RawState()) SetRawState(RawState() == ssYes ? ssNo : ssYes);
    return;
  }
  // A non-selectable leaf passes the request up only when its parent has no selectable items of
  // its own; otherwise the request is ignored.
  if (Parent && Parent->CountItems(kSelectable) == 0) Parent->SetState(s);
}

int tInstDataLeaf::CountTagged(tSelectStateSet set) const {
  // Counts 1 only when the raw state is in the set and the effective state is on.
  return InSet(RawState(), set) && GetState() == ssYes ? 1 : 0;
}

int tInstDataLeaf::CountItems(tSelectStateSet set) const { return InSet(RawState(), set) ? 1 : 0; }

// A deselected action adds nothing to the required space.
int32_t tInstDataLeaf::SizeKiB() const { return GetState() == ssNo ? 0 : OwnSizeKiB; }

void tInstDataLeaf::Install() { Broadcast(cmProgressStep, -1); }

void tInstDataLeaf::MarkFailed() {
  if (CurrentRoot()) CurrentRoot()->Run.ActionFailed(this);
}

void tInstDataLeaf::AddPlanLine(std::vector<std::string>& lines, const std::function<std::string()>& what) const {
  std::string text;
  // An eInstallError raised while building the text, such as a name refused by RequireBelow,
  // becomes the line instead, prefixed with the title.
  try {
    text = what();
  } catch (const eInstallError& e) {
    text = Title + ": " + e.what();
  }
  lines.push_back(EscapeControls("[" + Id + "] " + text));
}

std::string tInstDataLeaf::ActionDir() const {
  RequireBelow(Arg2);
  // Without a root the path starts from an empty string, and an empty Arg2 leaves the installation
  // directory itself; with '/' separators, target "/opt/x" and Arg2 "bin" give "/opt/x/bin/".
  std::string dir = IncludeTrailingSeparator(CurrentRoot() ? CurrentRoot()->GetTargetDir() : std::string());
  if (!Arg2.empty()) dir = IncludeTrailingSeparator(dir + Arg2);
  return LimitText(dir);
}

std::string tInstDataLeaf::TargetDir() const {
  std::string dir = ApplyNameCase(ActionDir());
  RequireInside(dir);
  return dir;
}

std::string tInstDataLeaf::NameProblem(const std::string& name, const std::string& where) {
  switch (CheckRelativeName(name)) {
    case nfNone: return std::string();
    case nfControl: return "Path '" + EscapeControls(name) + "' holds a control character.";
    default: return "Path '" + name + "' leaves the " + where + ".";
  }
}

void tInstDataLeaf::RequireBelow(const std::string& name, const std::string& where) {
  std::string problem = NameProblem(name, where);
  if (!problem.empty()) throw eChildError(problem);
}

std::string tInstDataLeaf::RequireInside(const std::string& path) {
  // Spelled as the actions spell what they make, so that both name the same host directory.
  std::string within = CurrentRoot() ? ApplyNameCase(CurrentRoot()->InstallDir()) : std::string();
  std::string resolved = Platform().ResolveLinks(path, within);
  // An empty answer means resolution failed, and errno tells why.
  if (!resolved.empty()) return resolved;
  if (errno == EXDEV)
    throw eChildError("Path '" + path + "' leads out of the installation directory through a symbolic link.");
  // Anything else (a file where a directory belongs, say) is for the caller's own step to report.
  return path;
}

tInstDataParam::tInstDataParam(tLineFields& fields, std::string_view id) : tInstDataLeaf(fields, id) {
  Prompt = fields.NextView().substr(0, kMaxText);
}

void tInstDataParam::SetParamValue(const std::string& value) { Value = LimitText(value); }

void tInstDataParam::CollectParams(tParamList& list) {
  // Only actions that will run ask for their value.
  if (GetState() == ssYes) list.push_back(this);
}

void tInstDataLeaf::CheckProduct(tProductCheck& check) const {
  // An empty list rather than null: the files are known, and there are none.
  const std::vector<uint64_t> none;
  check.CheckSize(&none);
}

void tInstDataLeaf::CheckBelow(tProductCheck& check, const std::string& name, const std::string& where) {
  std::string problem = NameProblem(name, where);
  if (!problem.empty()) check.Fault(problem);
}
