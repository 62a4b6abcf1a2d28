#include "installtree/InstData.h"

#include <stdexcept>

#include "installtree/Errors.h"
#include "installtree/Notify.h"
#include "strutil/StrUtil.h"

namespace {

uint64_t gTreeGeneration = 1;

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
  std::string field = Trim(Text_.substr(Pos_, end - Pos_));
  Pos_ = end < Text_.size() ? end + 1 : end;
  return field;
}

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
void tInstData::MarkFailed() {}
void tInstData::Plan(std::vector<std::string>&) const {}

void tInstData::AddChild(std::unique_ptr<tInstData> node) {
  // Only groups take children; a key that names an action cannot be descended into.
  (void)node;
  throw eInstDatError("invalid child item [" + Id + "]");
}
