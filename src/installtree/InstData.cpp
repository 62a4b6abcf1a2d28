#include "installtree/InstData.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "installtree/Errors.h"
#include "installtree/InstDataRoot.h"
#include "installtree/Notify.h"
#include "strutil/StrUtil.h"

namespace {

uint64_t gTreeGeneration = 1;

int32_t ClampKiB(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

char TagStateChar(tSelectState s) {
  switch (s) {
    case ssYes:
    case ssMandatory:
      return 'X';
    case ssPart:
      return '?';
    default:
      return ' ';
  }
}

std::string tLineFields::Next() {
  std::size_t end = Text_.find('@', Pos_);
  if (end == std::string::npos) end = Text_.size();
  std::size_t b = Pos_, e = end;
  while (b < e && static_cast<unsigned char>(Text_[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(Text_[e - 1]) <= 32) --e;
  Pos_ = end < Text_.size() ? end + 1 : end;
  return Text_.substr(b, e - b);
}

// ---------------------------------------------------------------------------- tInstData

tInstData::tInstData() = default;

tInstData::tInstData(tLineFields& fields, const tNodeId& id) : Id(id) {
  std::string letter = fields.Next();
  if (letter.empty()) throw eInstDatError("No selection state.");
  switch (letter[0]) {
    case 'P':
    case 'W': State = ssYes; break;
    case 'U': State = ssNo; break;
    case 'O':
    case 'L': State = ssNo, Free = false; break;
    case 'M': State = ssMandatory; break;
    case 'H': State = ssHidden; break;
    default: throw eInstDatError("Invalid selection state");
  }
  Title = LimitText(fields.Next());
}

tInstData::~tInstData() { TreeChanged(); }

void tInstData::TreeChanged() { ++gTreeGeneration; }

bool tInstData::StateCached(tSelectState& s) const {
  if (CacheGeneration != gTreeGeneration) return false;
  s = Cached;
  return true;
}

tSelectState tInstData::CacheState(tSelectState s) const {
  Cached = s;
  CacheGeneration = gTreeGeneration;
  return s;
}

void tInstData::SetRawState(tSelectState s) {
  if (State == s) return;
  State = s;
  TreeChanged();
}

std::string tInstData::GetParamValue() const { throw std::logic_error("node takes no parameter"); }
void tInstData::SetParamValue(const std::string&) { throw std::logic_error("node takes no parameter"); }
std::string tInstData::GetParamPrompt() const { throw std::logic_error("node takes no parameter"); }

void tInstData::SelectAvailable() {
  if (InSet(State, kSelectable)) SetRawState(IsAvailable() ? ssYes : ssNo);
}

void tInstData::SelectFree() {
  if (InSet(State, kSelectable)) SetRawState(Free && IsAvailable() ? ssYes : ssNo);
}

void tInstData::TagAll() {
  if (State == ssNo) SetRawState(ssYes);
}

int tInstData::CountChildren(tSelectStateSet) const { return 0; }
bool tInstData::Prune() { return true; }
bool tInstData::IsAvailable() const { return true; }
void tInstData::CheckParam() {}
void tInstData::CollectParams(tParamList&) {}
void tInstData::Log(const std::string& text) const { Broadcast(cmLogLine, 0, text); }

void tInstData::AddChild(std::unique_ptr<tInstData> node) {
  // Only groups take children; a key that names an action cannot be descended into.
  (void)node;
  throw eInstDatError("invalid child item [" + Id + "]");
}

// ---------------------------------------------------------------------- tInstDataParent

tInstDataParent::~tInstDataParent() = default;

tInstData* tInstDataParent::GetChild(int i) const {
  if (i < 0) return nullptr;
  auto n = static_cast<std::size_t>(i);
  if (n < Selectable.size()) return Selectable[n].get();
  n -= Selectable.size();
  if (n < Mandatory.size()) return Mandatory[n].get();
  n -= Mandatory.size();
  if (n < Hidden.size()) return Hidden[n].get();
  return nullptr;
}

template <class F>
void tInstDataParent::ForVisibleChildren(F f) const {
  for (const auto& c : Selectable) f(*c);
  for (const auto& c : Mandatory) f(*c);
}

tSelectState tInstDataParent::GetState() const {
  tSelectState s;
  if (StateCached(s)) return s;
  if ((RawState() == ssMandatory || RawState() == ssHidden) && Parent && Parent->GetState() == ssYes)
    return CacheState(ssYes);
  int n = CountItems(kSelectable);
  if (n == 0) return CacheState(RawState());
  int m = CountTagged(kSelectable);
  return CacheState(m == 0 ? ssNo : m == n ? ssYes : ssPart);
}

void tInstDataParent::SetState(tSelectState s) {
  if (s == ssPart) {
    SetState(GetState() == ssYes ? ssNo : ssYes);
    return;
  }
  if (s != ssYes && s != ssNo) return;
  if (GetState() == s) return;
  for (std::size_t i = 0; i < Selectable.size(); ++i) Selectable[i]->SetState(s);
  if (InSet(RawState(), kSelectable) || !Parent) SetRawState(s);
}

void tInstDataParent::SelectAvailable() {
  tInstData::SelectAvailable();
  ForVisibleChildren([](tInstData& c) { c.SelectAvailable(); });
}

void tInstDataParent::SelectFree() {
  tInstData::SelectFree();
  ForVisibleChildren([](tInstData& c) { c.SelectFree(); });
}

void tInstDataParent::TagAll() {
  tInstData::TagAll();
  ForVisibleChildren([](tInstData& c) { c.TagAll(); });
}

int tInstDataParent::CountChildren(tSelectStateSet set) const {
  int n = static_cast<int>(Selectable.size());
  if (set & StateBit(ssMandatory)) n += static_cast<int>(Mandatory.size());
  if (set & StateBit(ssHidden)) n += static_cast<int>(Hidden.size());
  return n;
}

int tInstDataParent::CountItems(tSelectStateSet set) const {
  int total = 0, n = CountChildren(set);
  for (int i = 0; i < n; ++i) total += std::max(GetChild(i)->CountItems(set), 1);
  return total;
}

int tInstDataParent::CountTagged(tSelectStateSet set) const {
  int total = 0, n = CountChildren(set);
  for (int i = 0; i < n; ++i) {
    const tInstData* c = GetChild(i);
    int t = c->CountTagged(set);
    total += t != 0 ? t : (c->GetState() != ssNo ? 1 : 0);
  }
  return total;
}

bool tInstDataParent::Prune() {
  for (std::size_t i = Selectable.size(); i-- > 0;) {
    if (!Selectable[i]->Prune()) {
      Selectable.erase(Selectable.begin() + static_cast<std::ptrdiff_t>(i));
      TreeChanged();
    }
  }
  for (const auto& c : Hidden)
    if (!c->Prune()) return false;
  for (const auto& c : Mandatory)
    if (!c->Prune()) return false;
  return !(Selectable.empty() && Hidden.empty() && Mandatory.empty());
}

int32_t tInstDataParent::SizeKiB() const {
  // Summed wide and clamped, so a crafted size cannot wrap round to "enough space".
  int64_t total = 0;
  for (const auto* list : {&Selectable, &Hidden, &Mandatory})
    for (const auto& c : *list) total += c->SizeKiB();
  return ClampKiB(total);
}

void tInstDataParent::CollectParams(tParamList& list) {
  int n = CountChildren(kAllStates);
  for (int i = 0; i < n; ++i) GetChild(i)->CollectParams(list);
}

void tInstDataParent::Install() {
  // Children go in ascending identifier order (by character code, a proper prefix first),
  // whatever list they are in; of equal identifiers only the first enumerated is installed.
  int n = CountChildren(kAllStates);
  std::vector<tInstData*> order;
  for (int i = 0; i < n; ++i) order.push_back(GetChild(i));
  std::stable_sort(order.begin(), order.end(), [](const tInstData* a, const tInstData* b) { return a->Id < b->Id; });
  const tInstData* previous = nullptr;
  for (tInstData* child : order) {
    if (previous && previous->Id == child->Id) continue;
    previous = child;
    try {
      child->Install();
    } catch (const eChildError& e) {
      Log(e.what());
      if (!e.Detail().empty()) Log(e.Detail());
      // A part of a mandatory or hidden group failing fails the group.
      if (RawState() == ssMandatory || RawState() == ssHidden) throw eChildError(Title + " could not be installed.");
    }
  }
}

void tInstDataParent::AddChild(std::unique_ptr<tInstData> node) {
  tNodeId key = node->Id;
  if (key.size() > Id.size() + 1) {
    key.resize(Id.size() + 1);
    // Every child's identifier is this group's plus one character, so that character
    // alone tells them apart.
    for (const auto* list : {&Selectable, &Mandatory, &Hidden})
      for (const auto& c : *list)
        if (c->Id.back() == key.back()) {
          c->AddChild(std::move(node));
          return;
        }
    throw eInstDatError("invalid child item [" + key + "]");
  }
  if (key.empty() || key.size() != Id.size() + 1 || key.compare(0, Id.size(), Id) != 0)
    throw eInstDatError("invalid child item [" + key + "]");
  node->Parent = this;
  switch (node->RawState()) {
    case ssMandatory: Mandatory.push_back(std::move(node)); break;
    case ssHidden: Hidden.push_back(std::move(node)); break;
    default: Selectable.push_back(std::move(node)); break;
  }
  TreeChanged();
}

std::unique_ptr<tInstData> tInstDataParent::RemoveChild(tInstData* node) {
  for (auto* list : {&Selectable, &Mandatory, &Hidden}) {
    for (auto it = list->begin(); it != list->end(); ++it) {
      if (it->get() != node) continue;
      std::unique_ptr<tInstData> owned = std::move(*it);
      list->erase(it);
      owned->Parent = nullptr;
      TreeChanged();
      return owned;
    }
  }
  return nullptr;
}

// ------------------------------------------------------------------------ tInstDataLeaf

tInstDataLeaf::tInstDataLeaf(tLineFields& fields, const tNodeId& id) : tInstData(fields, id) {
  // A malformed size counts as 0 KiB: the reader reports no error for it, and 0 neither
  // inflates the space check nor hides a real requirement behind a wrapped number.
  if (!ParseInt32(fields.Next(), OwnSizeKiB)) OwnSizeKiB = 0;
  Arg1 = ApplyNameCase(LimitText(fields.Next()));
  Arg2 = ApplyNameCase(LimitText(fields.Next()));
}

tSelectState tInstDataLeaf::GetState() const {
  if (InSet(RawState(), kSelectable)) return RawState();
  return Parent && Parent->GetState() == ssNo ? ssNo : ssYes;
}

void tInstDataLeaf::SetState(tSelectState s) {
  if (InSet(RawState(), kSelectable)) {
    if (s != RawState()) SetRawState(RawState() == ssYes ? ssNo : ssYes);
    return;
  }
  if (Parent && Parent->CountItems(kSelectable) == 0) Parent->SetState(s);
}

int tInstDataLeaf::CountTagged(tSelectStateSet set) const {
  return InSet(RawState(), set) && GetState() == ssYes ? 1 : 0;
}

int tInstDataLeaf::CountItems(tSelectStateSet set) const { return InSet(RawState(), set) ? 1 : 0; }

int32_t tInstDataLeaf::SizeKiB() const { return GetState() == ssNo ? 0 : OwnSizeKiB; }

void tInstDataLeaf::Install() { Broadcast(cmProgressStep, -1); }

std::string tInstDataLeaf::ActionDir() const {
  std::string dir = IncludeTrailingSeparator(CurrentRoot() ? CurrentRoot()->GetTargetDir() : std::string());
  if (!Arg2.empty()) dir = IncludeTrailingSeparator(dir + Arg2);
  return LimitText(dir);
}

// ----------------------------------------------------------------------- tInstDataParam

tInstDataParam::tInstDataParam(tLineFields& fields, const tNodeId& id) : tInstDataLeaf(fields, id) {
  Prompt = LimitText(fields.Next());
}

void tInstDataParam::SetParamValue(const std::string& value) { Value = LimitText(value); }

void tInstDataParam::CollectParams(tParamList& list) {
  if (GetState() == ssYes) list.push_back(this);
}

// ------------------------------------------------------------------------ display texts

std::string RowText(const tInstData& node) {
  return std::string("[") + TagStateChar(node.GetState()) + "] " + node.Title;
}

std::string DetailsText(const tInstData& node) {
  return "Selected item has " + std::to_string(node.CountItems(kVisible)) + " subitems of which " +
         std::to_string(node.CountTagged(kVisible)) + " are tagged for install.";
}

std::string SizeText(const tInstData& node) {
  return "Drive space required: " + std::to_string(node.SizeKiB()) + " KiB";
}
