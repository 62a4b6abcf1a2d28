#pragma once
// The installation tree's common base: selection states, identifiers, the fields every
// node reads from its install.dat line, and the virtual operations that differ per node
// kind. Groups are in InstDataParent.h, actions in InstDataLeaf.h.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "installtree/NodeText.h"

enum tSelectState : uint8_t { ssYes = 0, ssNo = 1, ssPart = 2, ssMandatory = 3, ssHidden = 4 };

using tSelectStateSet = uint8_t;  // one bit per tSelectState ordinal
constexpr tSelectStateSet StateBit(tSelectState s) { return tSelectStateSet(1u << s); }
constexpr tSelectStateSet kSelectable = StateBit(ssYes) | StateBit(ssNo);
constexpr tSelectStateSet kVisible = kSelectable | StateBit(ssMandatory);
constexpr tSelectStateSet kAllStates = kVisible | StateBit(ssHidden);
inline bool InSet(tSelectState s, tSelectStateSet set) { return (set & StateBit(s)) != 0; }

// An identifier as answers and callers hold it; a node holds its own as a tInlineId.
using tNodeId = std::string;

// Marker shown between the brackets of a component row.
char TagStateChar(tSelectState s);

// The remaining fields of an install.dat line, taken one "@"-separated field at a time.
// Looks at the caller's text, which must outlive it; a temporary text is kept.
class tLineFields {
 public:
  explicit tLineFields(std::string_view text) : Text_(text) {}
  explicit tLineFields(const char* text) : Text_(text) {}
  explicit tLineFields(std::string&& text) : Kept_(std::move(text)), Text_(Kept_) {}
  tLineFields(const tLineFields&) = delete;
  tLineFields& operator=(const tLineFields&) = delete;
  // The text before the next "@", trimmed; what follows it stays. Empty when nothing is left.
  std::string_view NextView();
  std::string Next() { return std::string(NextView()); }
  // What is left, as it stands.
  std::string_view Rest() const { return Text_.substr(Pos_); }

 private:
  std::string Kept_;
  std::string_view Text_;
  std::size_t Pos_ = 0;
};

class tInstData;
class tInstDataParent;
class tProductCheck;
using tParamList = std::vector<tInstData*>;  // not owning

class tInstData {
 public:
  // Reads the state letter and the title.
  tInstData(tLineFields& fields, std::string_view id);
  virtual ~tInstData();
  tInstData(const tInstData&) = delete;
  tInstData& operator=(const tInstData&) = delete;
  // Nodes come from the node arena, 8-aligned (no node class holds anything more strictly
  // aligned); whoever owns a node still releases it with delete.
  static constexpr std::size_t kNodeAlign = 8;
  static void* operator new(std::size_t size);
  static void operator delete(void* node, std::size_t size) noexcept;

  // Selection.
  virtual tSelectState GetState() const = 0;
  virtual void SetState(tSelectState s) = 0;
  // Parameters (only nodes that put themselves into a parameter list answer these).
  virtual std::string GetParamValue() const;
  virtual void SetParamValue(const std::string& value);
  virtual std::string GetParamPrompt() const;
  // Selection walks.
  virtual void SelectAvailable();
  virtual void SelectFree();
  virtual void TagAll();
  // Counting.
  virtual int CountTagged(tSelectStateSet set) const = 0;
  virtual int CountChildren(tSelectStateSet set) const;
  virtual int CountItems(tSelectStateSet set) const = 0;
  // False when the node cannot be installed; a group releases such children.
  virtual bool Prune();
  virtual int32_t SizeKiB() const = 0;
  virtual bool IsAvailable() const;
  // Rejects the parameter value with eParamError.
  virtual void CheckParam();
  virtual void CollectParams(tParamList& list);
  // Reports to `check` whatever about this node's line would go wrong at install time.
  virtual void CheckProduct(tProductCheck& check) const;
  virtual void Install() = 0;
  // The overall progress steps (cmProgressStep) this node's own Install sends.
  virtual int CountSteps() const { return 0; }
  virtual void Log(const std::string& text) const;
  // Counts a failure of this node in the run; a group's failure is that of its parts, which
  // counted already.
  virtual void MarkFailed();
  // What installing this node would do, one line per action in run order ("[id] what");
  // names targets only, never writes. Actions that would not run add nothing.
  virtual void Plan(std::vector<std::string>& lines) const;
  // Placement of a node below this one; leaves take no children.
  virtual void AddChild(std::unique_ptr<tInstData> node);

  tSelectState RawState() const { return State; }
  void SetRawState(tSelectState s);

  tInstDataParent* Parent = nullptr;  // not owning; none for the root
  tNodeText Title;
  tInlineId Id;

 protected:
  tInstData();  // the root
  static void TreeChanged();
  // Counts changes to any tree: a remembered result is good while it has not moved.
  static uint64_t TreeGeneration();

 private:
  tSelectState State = ssYes;

 public:
  // The byte-sized members last, so that a derived class's first member fills the space
  // after them: a big tree takes noticeably less memory.
  bool Free = true;
};
static_assert(alignof(tInstData) <= tInstData::kNodeAlign);
