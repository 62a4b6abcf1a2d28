/*
 * Implements what every node shares: reading the state letter and title from an install.dat line,
 * arena allocation, a global change counter that state changes and destruction bump, and the
 * defaults that node kinds override (no parameter, no children, nothing to check or plan).
 */
#include "installtree/InstData.h"

#include <stdexcept>

#include "installtree/Errors.h"
#include "installtree/NodeArena.h"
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

std::string_view tLineFields::NextView() {
  const char* const text = Text_.data();
  const char* const end = text + Text_.size();
  const char* from = text + Pos_;
  const char* to = FindChar(from, end, '@');
  // Pos_ steps past the '@' when one was found and otherwise stops at the end, so later calls give
  // empty views; bytes up to 32 are trimmed from both ends. Example: for "P @ Title" the first
  // call returns "P" and leaves Pos_ at 3, and the second returns "Title".
  Pos_ = static_cast<std::size_t>(to - text) + (to != end ? 1 : 0);
  while (from != to && static_cast<unsigned char>(*from) <= 32) ++from;
  while (to != from && static_cast<unsigned char>(to[-1]) <= 32) --to;
  return std::string_view(from, static_cast<std::size_t>(to - from));
}

void* tInstData::operator new(std::size_t size) { return nodearena::Allocate(size, kNodeAlign); }

void tInstData::operator delete(void* node, std::size_t size) noexcept { nodearena::Release(node, size); }

tInstData::tInstData() = default;

tInstData::tInstData(tLineFields& fields, std::string_view id) : Id(id) {
  std::string_view letter = fields.NextView();
  if (letter.empty()) throw eInstDatError("No selection state.");
  // Only the first character counts: P and W start selected, U unselected, O and L unselected and
  // not free, M mandatory, H hidden; any other letter is refused.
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
  Title = fields.NextView().substr(0, kMaxText);
}

tInstData::~tInstData() { TreeChanged(); }

void tInstData::TreeChanged() { ++gTreeGeneration; }

uint64_t tInstData::TreeGeneration() { return gTreeGeneration; }

void tInstData::SetRawState(tSelectState s) {
  // An unchanged state bumps nothing, so remembered results stay good.
  if (State == s) return;
  State = s;
  TreeChanged();
}

std::string tInstData::GetParamValue() const { throw std::logic_error("node takes no parameter"); }
void tInstData::SetParamValue(const std::string&) { throw std::logic_error("node takes no parameter"); }
std::string tInstData::GetParamPrompt() const { throw std::logic_error("node takes no parameter"); }

void tInstData::SelectAvailable() {
  // Only selectable nodes move; mandatory, hidden and partly selected ones keep their state.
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
void tInstData::CheckProduct(tProductCheck&) const {}
void tInstData::Log(const std::string& text) const { Broadcast(cmLogLine, 0, text); }
void tInstData::MarkFailed() {}
void tInstData::Plan(std::vector<std::string>&) const {}

void tInstData::AddChild(std::unique_ptr<tInstData> node) {
  // Only groups take children; a key that names an action cannot be descended into.
  (void)node;
  // Always throws: base nodes take no children, and the message names this node.
  throw eInstDatError("invalid child item [" + Id + "]");
}
