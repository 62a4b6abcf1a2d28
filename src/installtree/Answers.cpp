/*
 * Turns recorded answers into settings on the install tree and reports each rejected answer as an
 * eAnswerError naming its key and value. CheckAll applies type, components, drive, name case, base
 * directory and parameters in that order, then checks space; later steps read what earlier ones
 * set, such as the install type the component step tests. tAnswerAsk stands between the tree's
 * checks and the person: a recorded yes or no answers a question without asking, and without a
 * person each question gets a default. Commit creates the base directory only after the checks
 * found that it must be made. SelectionItems and SelectionAnswers turn the current selection into
 * component answers.
 */
#include "installtree/Answers.h"

#include <algorithm>

#include "installtree/InstDataParent.h"
#include "platform/Platform.h"
#include "strutil/StrUtil.h"

const std::vector<std::string> kInstallTypeWords = {"everything", "free", "custom"};
const std::vector<std::string> kNameCaseWords = {"lower", "upper", "mixed"};

namespace {

constexpr int kCustomSelection = 2;

// The node with identifier `id` among the children `set` lets through, at any depth.
tInstData* FindNode(const tInstDataParent& group, const tNodeId& id, tSelectStateSet set) {
  // The search is depth first, so the first match in tree order wins.
  for (int i = 0; i < group.CountChildren(set); ++i) {
    tInstData* child = group.GetChild(i);
    if (child->Id == id) return child;
    if (auto* g = dynamic_cast<const tInstDataParent*>(child))
      if (tInstData* found = FindNode(*g, id, set)) return found;
  }
  return nullptr;
}

std::string Word(const std::vector<std::string>& words, int value) {
  // Values outside the list show as their number, so an error can still name a bad value: 5 gives
  // "5".
  return value >= 0 && value < int(words.size()) ? words[std::size_t(value)] : std::to_string(value);
}

std::string YesNo(bool on) { return on ? "yes" : "no"; }

}  // namespace

// ------------------------------------------------------------------------------- answers

const std::string* tAnswers::Param(const tNodeId& id) const {
  for (const auto& p : Params)
    if (p.Id == id) return &p.Value;
  return nullptr;
}

void tAnswers::KeepParams(const tParamList& params) {
  // Keeps only the answers whose id belongs to a node in params; the kept ones keep their order.
  auto asked = [&](const tParamAnswer& p) {
    return std::any_of(params.begin(), params.end(), [&](const tInstData* n) { return n->Id == p.Id; });
  };
  Params.erase(std::remove_if(Params.begin(), Params.end(), [&](const tParamAnswer& p) { return !asked(p); }),
               Params.end());
}

// An existing id gets its value replaced and a new one is appended, so repeated calls for one id
// add no duplicates.
void tAnswers::SetParam(const tNodeId& id, const std::string& value) {
  for (auto& p : Params)
    if (p.Id == id) {
      p.Value = value;
      return;
    }
  Params.push_back({id, value});
}

// The text reads as key=value: reason, and the whole line goes through EscapeControls.
std::string eAnswerError::Text() const { return EscapeControls(Key + "=" + Value + ": " + what()); }

// Keys name their section, as "[section] id".
std::string answerkey::Component(const tNodeId& id) { return "[" + kComponentsSection + "] " + id; }
std::string answerkey::Param(const tNodeId& id) { return "[" + kParamsSection + "] " + id; }

// ----------------------------------------------------------------------------- questions

tAnswer tAnswerAsk::Ask(const std::string& text, tAskButtons buttons) {
  // Without a person, every plain question answers Cancel; PersonAnswered records whether someone
  // was asked.
  PersonAnswered = Person != nullptr;
  return Person ? Person->Ask(text, buttons) : anCancel;
}

tAnswer tAnswerAsk::AskAbout(tQuestion question, const std::string& text, tAskButtons buttons) {
  std::optional<bool>* answer = nullptr;
  bool safe = false;
  switch (question) {
    case qnUseExisting: answer = &Answers.UseExisting; break;
    // Only creating a directory defaults to yes when no person can be asked; the other checks
    // default to no.
    case qnCreateDir: answer = &Answers.CreateDir, safe = true; break;
    case qnLowSpace: answer = &Answers.AllowLowSpace; break;
    case qnOverwrite: answer = &Answers.Overwrite; break;
    default: return Ask(text, buttons);
  }
  PersonAnswered = false;
  // A recorded answer wins without asking, and PersonAnswered stays false so that messages can
  // name the key to set.
  if (answer->has_value()) return **answer ? anYes : anNo;
  if (!Person) return safe ? anYes : anNo;
  tAnswer given = Person->AskAbout(question, text, buttons);
  PersonAnswered = true;
  // Each file is a question of its own; a check asked once stays answered.
  if (given == anYes && question != qnOverwrite) *answer = true;
  return given;
}

// ------------------------------------------------------------------------------- applying

tAnswerApply::tAnswerApply(tInstDataRoot& root, tAnswers& answers, tAsk* person)
    : Root(root), Answers_(answers), Asker(answers, person) {}

void tAnswerApply::CheckAll() {
  ApplyType();
  ApplyComponents();
  ApplyDrive();
  ApplyNameCase();
  ApplyBaseDir();
  ApplyParams();
  CheckSpace();
}

void tAnswerApply::ApplyType() {
  // An answer overrides the tree's current type; without one, the tree's own value is checked and
  // set again.
  int type = Answers_.InstallType.value_or(Root.GetInstallType());
  if (type < 0 || type >= int(kInstallTypeWords.size()))
    throw eAnswerError(answerkey::kType, Word(kInstallTypeWords, type), "must be everything, free or custom");
  Root.SetInstallType(type);
}

void tAnswerApply::ApplyComponents() {
  for (const auto& c : Answers_.Components) {
    std::string key = answerkey::Component(c.Id), value = YesNo(c.On);
    // The check runs per answer, so an empty component list passes with any install type.
    if (Root.GetInstallType() != kCustomSelection)
      throw eAnswerError(key, value, "components are chosen only with " + answerkey::kType + "=custom");
    tInstData* node = FindNode(Root, c.Id, kVisible);
    if (!node) {
      // A second search over all states tells a hidden component apart from an unknown id.
      bool hidden = FindNode(Root, c.Id, kAllStates) != nullptr;
      throw eAnswerError(key, value, hidden ? "not a component one can choose (it is always installed)"
                                            : "unknown component id");
    }
    // Mandatory leaves cannot be chosen, while a mandatory group still has its state set like any
    // other node.
    if (node->RawState() == ssMandatory && !dynamic_cast<tInstDataParent*>(node))
      throw eAnswerError(key, value, "installed with its group; it cannot be chosen on its own");
    node->SetState(c.On ? ssYes : ssNo);
  }
}

void tAnswerApply::ApplyDrive() {
  if (!Platform().IsWin32()) {
    if (Answers_.Drive)
      throw eAnswerError(answerkey::kDrive, std::string(1, *Answers_.Drive), "only install32 installs to a drive");
    return;
  }
  // The letter is compared in upper case: the answer 'd' is looked up as 'D' in DriveLetters.
  char letter = UpperChar(Answers_.Drive.value_or(Root.Drive));
  std::string drives = DriveLetters(false), value(1, letter);
  if (drives.find(letter) == std::string::npos)
    throw eAnswerError(answerkey::kDrive, value,
                       drives.empty() ? "there is no drive to install to" : "not a drive to install to (one of " + drives + ")");
  tAskScope asking(&Asker);
  // PersonAnswered, read after the check, decides between the person's wording and a message
  // naming the key to set.
  if (!Root.CheckDriveSpace(letter))
    throw eAnswerError(answerkey::kDrive, value,
                       Asker.PersonAnswered ? "This drive does not have enough free space for all selected components."
                                            : "the drive does not have enough free space for the selected components; set " +
                                                  answerkey::kAllowLowSpace + "=yes to install anyway");
  // The drive is stored only after it has passed both checks.
  Root.Drive = letter;
}

void tAnswerApply::ApplyNameCase() {
  if (!Platform().IsWin32()) {
    if (Answers_.NameCase)
      throw eAnswerError(answerkey::kNameCase, Word(kNameCaseWords, *Answers_.NameCase),
                         "only install32 chooses the case of names");
    return;
  }
  int nameCase = Answers_.NameCase.value_or(Root.NameCase);
  if (nameCase < 0 || nameCase >= int(kNameCaseWords.size()))
    throw eAnswerError(answerkey::kNameCase, Word(kNameCaseWords, nameCase), "must be lower, upper or mixed");
  Root.NameCase = nameCase;
}

void tAnswerApply::ApplyBaseDir() {
  // The base directory goes into the root before the check and stays there even when the check
  // throws.
  std::string value = Answers_.BaseDir.value_or(Root.GetParamValue());
  Root.SetParamValue(value);
  // The flag is cleared first, so a failed check never leaves an earlier need to create the
  // directory for Commit.
  MustCreate_ = false;
  tAskScope asking(&Asker);
  try {
    MustCreate_ = Root.CheckBaseDir(false);
  } catch (const eParamError& e) {
    std::string reason = e.what();
    // A No that no person gave: say which answer would let it pass.
    if (e.HelpContext == 1 && !Asker.PersonAnswered)
      reason = DirExists(Root.GetTargetDir())
                   ? "directory exists; set " + answerkey::kUseExisting + "=yes to install into it"
                   : "directory does not exist; set " + answerkey::kCreateDir + "=yes to create it";
    throw eAnswerError(answerkey::kBaseDir, value, reason, e.HelpContext);
  }
}

void tAnswerApply::CollectParams() {
  Params_.clear();
  Root.CollectParams(Params_);
  for (const auto& p : Answers_.Params) {
    // Starting at begin()+1 skips the first collected node, the root, so a parameter answer naming
    // the root's id is rejected here.
    bool asked = std::any_of(Params_.begin() + 1, Params_.end(), [&](const tInstData* n) { return n->Id == p.Id; });
    if (!asked)
      throw eAnswerError(answerkey::Param(p.Id), p.Value,
                         FindNode(Root, p.Id, kAllStates) ? "nothing asks for this value with the chosen components"
                                                          : "unknown parameter id");
  }
}

void tAnswerApply::ApplyParams() {
  CollectParams();
  // Parameters are applied in collected order, and the first failure stops the rest.
  for (tInstData* node : Params_)
    if (node != &Root) ApplyParam(node);
}

void tAnswerApply::ApplyParam(tInstData* node) {
  const std::string* answered = Answers_.Param(node->Id);
  // Without an answer, the node's current value is checked again as it stands.
  std::string value = answered ? *answered : node->GetParamValue();
  node->SetParamValue(value);
  tAskScope asking(&Asker);
  try {
    node->CheckParam();
  } catch (const eParamError& e) {
    throw eAnswerError(answerkey::Param(node->Id), value, e.what(), e.HelpContext);
  }
}

void tAnswerApply::CheckSpace() {
  // On Win32, space is checked per drive in ApplyDrive instead.
  if (Platform().IsWin32()) return;
  tAskScope asking(&Asker);
  if (Root.CheckTargetSpace()) return;
  // The question's figures, measured again for the message.
  std::string question = ShortOfSpaceQuestion(Root.SizeKiB(), Root.TargetFreeBytes());
  // Keeps the question's text up to its ". Install anyway?" ending, or uses a fixed phrase when
  // there is no question.
  std::string figures = question.empty() ? "Not enough free space" : question.substr(0, question.find(". Install anyway?"));
  throw eAnswerError(answerkey::kBaseDir, Root.GetParamValue(),
                     Asker.PersonAnswered ? figures + "."
                                          : LowerChar(figures[0]) + figures.substr(1) + "; set " +
                                                answerkey::kAllowLowSpace + "=yes to install anyway");
}

void tAnswerApply::Commit() {
  // Nothing happens unless ApplyBaseDir found that the directory must be created; a successful
  // create clears the flag, so a second Commit does nothing.
  if (!MustCreate_) return;
  try {
    Root.CreateTargetDir();
  } catch (const eParamError& e) {
    throw eAnswerError(answerkey::kBaseDir, Root.GetParamValue(), e.what());
  }
  MustCreate_ = false;
}

// ------------------------------------------------------------------------------ selection

namespace {

void CollectItems(const tInstDataParent& group, std::vector<tInstData*>& items) {
  for (int i = 0; i < group.CountChildren(kVisible); ++i) {
    tInstData* child = group.GetChild(i);
    auto* g = dynamic_cast<const tInstDataParent*>(child);
    // A group's own state counts only while nothing below it can be chosen.
    if (InSet(child->RawState(), kSelectable) && (!g || g->CountChildren(kSelectable) == 0)) items.push_back(child);
    if (g) CollectItems(*g, items);
  }
}

}  // namespace

std::vector<tInstData*> SelectionItems(const tInstDataParent& group) {
  std::vector<tInstData*> items;
  CollectItems(group, items);
  return items;
}

std::vector<tComponentAnswer> SelectionAnswers(const tInstDataRoot& root) {
  std::vector<tComponentAnswer> answers;
  // An item counts as chosen only in state ssYes; any other state answers no.
  for (tInstData* item : SelectionItems(root)) answers.push_back({item->Id, item->GetState() == ssYes});
  return answers;
}
