#pragma once
// A group: a component the user ticks, owning its children in three lists by their raw
// state. Its state is computed from the selectable children; installing it walks them in
// identifier order.

#include <memory>
#include <vector>

#include "installtree/InstData.h"

class tInstDataParent : public tInstData {
 public:
  tInstDataParent(tLineFields& fields, std::string_view id) : tInstData(fields, id) {}
  ~tInstDataParent() override;

  tSelectState GetState() const override;
  void SetState(tSelectState s) override;
  void SelectAvailable() override;
  void SelectFree() override;
  void TagAll() override;
  int CountTagged(tSelectStateSet set) const override;
  int CountChildren(tSelectStateSet set) const override;
  int CountItems(tSelectStateSet set) const override;
  bool Prune() override;
  int32_t SizeKiB() const override;
  void CollectParams(tParamList& list) override;
  void Plan(std::vector<std::string>& lines) const override;
  // Every child in identifier order; stops with eCancelled when the run was cancelled.
  void Install() override;
  void AddChild(std::unique_ptr<tInstData> node) override;

  // Children in list order: Selectable, then Mandatory, then Hidden.
  tInstData* GetChild(int i) const;
  // Detaches the first list entry that is `node` without releasing it.
  std::unique_ptr<tInstData> RemoveChild(tInstData* node);

  std::vector<std::unique_ptr<tInstData>> Selectable;  // raw ssYes / ssNo
  std::vector<std::unique_ptr<tInstData>> Hidden;      // raw ssHidden
  std::vector<std::unique_ptr<tInstData>> Mandatory;   // raw ssMandatory

 protected:
  tInstDataParent() = default;  // the root

 private:
  // True when the group must not read as off although nothing selectable in it is ticked.
  bool CarriesOwnActions() const;
  // The effective state is remembered until the tree next changes, which keeps counting
  // linear in the size of the tree.
  bool StateCached(tSelectState& s) const;
  tSelectState CacheState(tSelectState s) const;
  mutable tSelectState Cached = ssYes;  // first: it fills the space after the base's members
  mutable uint64_t CacheGeneration = 0;

  // Every child once, in ascending identifier order (by character code, a proper prefix
  // first), whatever list it is in; of equal identifiers only the first enumerated.
  std::vector<tInstData*> InstallOrder() const;
  template <class F>
  void ForVisibleChildren(F f) const;
};
