/*
 * Implements the group node of the installation tree. Children are kept in three owning lists,
 * chosen by their raw state when added. GetChild numbers them across the lists, and counting,
 * parameter collection and install ordering walk them by that index. The effective state comes
 * from how many selectable items below are ticked, and it is cached against the tree generation,
 * which AddChild, RemoveChild and Prune move on through TreeChanged. Plan and Install visit each
 * identifier once in sorted order, and a failing child of a mandatory or hidden group fails the
 * group.
 */
#include "installtree/InstDataParent.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "installtree/Cancel.h"
#include "installtree/Errors.h"

namespace {

// Narrows a 64-bit sum into the int32_t range, so 3,000,000,000 becomes 2,147,483,647 rather than
// wrapping to a negative number.
int32_t ClampKiB(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

tInstDataParent::~tInstDataParent() = default;

bool tInstDataParent::StateCached(tSelectState& s) const {
  // The remembered state is used only while the tree generation still matches the one CacheState
  // recorded.
  if (CacheGeneration != TreeGeneration()) return false;
  s = Cached;
  return true;
}

tSelectState tInstDataParent::CacheState(tSelectState s) const {
  Cached = s;
  CacheGeneration = TreeGeneration();
  return s;
}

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
  // A mandatory or hidden group under a fully selected parent is fully on, whatever its own
  // children say.
  if ((RawState() == ssMandatory || RawState() == ssHidden) && Parent && Parent->GetState() == ssYes)
    return CacheState(ssYes);
  int n = CountItems(kSelectable);
  // With no selectable items below, the group's own raw state stands.
  if (n == 0) return CacheState(RawState());
  int m = CountTagged(kSelectable);
  // Nothing ticked would read as off, but a group carrying its own mandatory or hidden content
  // shows as partly on.
  if (m == 0 && CarriesOwnActions()) return CacheState(ssPart);
  // For example, 3 selectable items with 1 ticked give ssPart, with none ticked ssNo, and with all
  // 3 ticked ssYes.
  return CacheState(m == 0 ? ssNo : m == n ? ssYes : ssPart);
}

bool tInstDataParent::CarriesOwnActions() const {
  // A mandatory or hidden group's own mandatory and hidden content is installed whenever its
  // parent is installed at all, even with every optional part inside it cleared: clearing the
  // examples must not drop the compiler they sit beside. Directly below the root that is
  // always; deeper, while the parent is on or partly on.
  if (RawState() != ssMandatory && RawState() != ssHidden) return false;
  if (Mandatory.empty() && Hidden.empty()) return false;
  return Parent && (!Parent->Parent || Parent->GetState() != ssNo);
}

void tInstDataParent::SetState(tSelectState s) {
  if (s == ssPart) {
    // ssPart acts as a toggle: a fully on group is cleared, and anything else is set fully on.
    SetState(GetState() == ssYes ? ssNo : ssYes);
    return;
  }
  // Only ssYes and ssNo are applied, and nothing happens when the group already reads that way.
  if (s != ssYes && s != ssNo) return;
  if (GetState() == s) return;
  // Only selectable children are pushed; mandatory and hidden ones follow through their own
  // GetState.
  for (std::size_t i = 0; i < Selectable.size(); ++i) Selectable[i]->SetState(s);
  // The raw state is stored only for a selectable group or the root, so a mandatory or hidden
  // group keeps its raw kind.
  if (InSet(RawState(), kSelectable) || !Parent) SetRawState(s);
}

void tInstDataParent::SelectAvailable() {
  tInstData::SelectAvailable();
  // Hidden children are not visited by these recursive selection passes.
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
  // Selectable children are always counted; mandatory and hidden ones only when their bit is in
  // the set.
  if (set & StateBit(ssMandatory)) n += static_cast<int>(Mandatory.size());
  if (set & StateBit(ssHidden)) n += static_cast<int>(Hidden.size());
  return n;
}

int tInstDataParent::CountItems(tSelectStateSet set) const {
  int total = 0, n = CountChildren(set);
  // Each child counts at least 1, so a leaf outside the set or an empty group still counts as one
  // item; a child group with 3 items plus one leaf gives 4.
  for (int i = 0; i < n; ++i) total += std::max(GetChild(i)->CountItems(set), 1);
  return total;
}

int tInstDataParent::CountTagged(tSelectStateSet set) const {
  int total = 0, n = CountChildren(set);
  for (int i = 0; i < n; ++i) {
    const tInstData* c = GetChild(i);
    int t = c->CountTagged(set);
    // A child with no tagged items still counts 1 when it is not off, matching the at-least-one
    // rule of CountItems.
    total += t != 0 ? t : (c->GetState() != ssNo ? 1 : 0);
  }
  return total;
}

bool tInstDataParent::Prune() {
  // Walks backwards, so erasing index i leaves the indices not yet visited valid.
  for (std::size_t i = Selectable.size(); i-- > 0;) {
    if (!Selectable[i]->Prune()) {
      Selectable.erase(Selectable.begin() + static_cast<std::ptrdiff_t>(i));
      TreeChanged();
    }
  }
  // A hidden or mandatory child that prunes away is not erased; the whole group answers false
  // instead, passing the result to its own parent.
  for (const auto& c : Hidden)
    if (!c->Prune()) return false;
  for (const auto& c : Mandatory)
    if (!c->Prune()) return false;
  // A group left with no children is pruned too.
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
  // Every child, hidden ones included; each leaf decides for itself whether it asks.
  for (int i = 0; i < n; ++i) GetChild(i)->CollectParams(list);
}

std::vector<tInstData*> tInstDataParent::InstallOrder() const {
  int n = CountChildren(kAllStates);
  std::vector<tInstData*> order;
  for (int i = 0; i < n; ++i) order.push_back(GetChild(i));
  // std::unique only removes adjacent duplicates, which the sort guarantees; stability keeps the
  // first enumerated of equal identifiers in front.
  std::stable_sort(order.begin(), order.end(), [](const tInstData* a, const tInstData* b) { return a->Id < b->Id; });
  auto same = [](const tInstData* a, const tInstData* b) { return a->Id == b->Id; };
  order.erase(std::unique(order.begin(), order.end(), same), order.end());
  return order;
}

void tInstDataParent::Plan(std::vector<std::string>& lines) const {
  for (const tInstData* child : InstallOrder()) child->Plan(lines);
}

void tInstDataParent::Install() {
  for (tInstData* child : InstallOrder()) {
    // Cancellation is checked only between children, so a running child finishes its step first.
    if (CancelRequested()) throw eCancelled();
    try {
      child->Install();
    } catch (const eChildError& e) {
      Log(e.what());
      if (!e.Detail().empty()) Log(e.Detail());
      child->MarkFailed();
      // A part of a mandatory or hidden group failing fails the group.
      if (RawState() == ssMandatory || RawState() == ssHidden) throw eChildError(Title + " could not be installed.");
    }
  }
}

void tInstDataParent::AddChild(std::unique_ptr<tInstData> node) {
  std::string_view key = node->Id;
  // A deeper identifier goes to the child whose last character matches the node's character at
  // this depth plus one; for group "A" and node "ABC" the key is "AB", and the child ending in 'B'
  // recurses.
  if (key.size() > Id.size() + 1) {
    key = key.substr(0, Id.size() + 1);
    // Every child's identifier is this group's plus one character, so that character
    // alone tells them apart.
    for (const auto* list : {&Selectable, &Mandatory, &Hidden})
      for (const auto& c : *list)
        if (c->Id.back() == key.back()) {
          c->AddChild(std::move(node));
          return;
        }
    // No child matches that character.
    throw eInstDatError("invalid child item [" + std::string(key) + "]");
  }
  // A direct child must be exactly one character longer and start with this group's identifier.
  if (key.empty() || key.size() != Id.size() + 1 || !Id.IsPrefixOf(key))
    throw eInstDatError("invalid child item [" + std::string(key) + "]");
  node->Parent = this;
  // The raw state at insertion fixes the list, and GetChild's numbering for the lists after it
  // shifts.
  auto& list = node->RawState() == ssMandatory ? Mandatory : node->RawState() == ssHidden ? Hidden : Selectable;
  // Room for a few at once: a big install.dat would otherwise grow every list step by step.
  if (list.empty()) list.reserve(4);
  list.push_back(std::move(node));
  TreeChanged();
}

std::unique_ptr<tInstData> tInstDataParent::RemoveChild(tInstData* node) {
  for (auto* list : {&Selectable, &Mandatory, &Hidden}) {
    for (auto it = list->begin(); it != list->end(); ++it) {
      if (it->get() != node) continue;
      std::unique_ptr<tInstData> owned = std::move(*it);
      list->erase(it);
      // The caller takes ownership, and the node no longer names this group as its parent.
      owned->Parent = nullptr;
      TreeChanged();
      return owned;
    }
  }
  // Null when the node is in none of the three lists.
  return nullptr;
}
