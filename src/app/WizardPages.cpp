/*
 * Builds the wizard's pages, each placed in a fresh tWizardDialog. Each page keeps its values in
 * its own members. Build creates the controls from those values, Store copies the controls back,
 * and Apply writes the values into the answers and applies them through tAnswerApply. A false
 * return from Apply keeps the user on the page. MakeWizardPage maps a page number to its page; any
 * number other than the fixed pages gives a parameter page that shows up to kParamsPerPage
 * parameters.
 */
#include "app/WizardPages.h"

#include "app/Commands.h"
#include "app/ComponentList.h"
#include "app/CreatedDirs.h"
#include "app/DriveInfo.h"
#include "app/DriveList.h"
#include "app/ProgressViews.h"
#include "app/WizardDialog.h"
#include "app/WizardSteps.h"
#include "app/WizardTexts.h"
#include "strutil/StrUtil.h"
#include "ui/FcText.h"
#include "ui/RadioGroup.h"
#include "ui/StaticText.h"

using namespace finalcut;

namespace {
constexpr std::size_t kParamLength = 80;
}  // namespace

std::unique_ptr<tWizardPage> MakeWizardPage(int page, tInstDataRoot& root, tParamList& params,
                                            tCreatedDirs& created, tAnswerApply& apply) {
  using namespace wizard;
  switch (page) {
    case kWelcomePage: return std::make_unique<tWelcomePage>(root);
    case kTypePage: return std::make_unique<tTypePage>(root, apply);
    case kComponentPage: return std::make_unique<tComponentPage>(root, apply);
    case kDrivePage: return std::make_unique<tDrivePage>(root, apply);
    case kNameCasePage: return std::make_unique<tNameCasePage>(root, apply);
    // Every number not matched above becomes a parameter page, whose position in the parameter
    // list follows from `page`.
    default: return std::make_unique<tParamPage>(page, root, params, created, apply);
  }
}

// --- welcome ---

void tWelcomePage::Build(tWizardDialog& dlg) {
  new ui::tStaticText(&dlg, "Welcome to", 3, 1, 60, 1);
  new ui::tStaticText(&dlg, Root.ProductTitle(), 3, 4, 60, 1, true);
  new ui::tStaticText(&dlg, "This program will guide you through the installation.", 3, 7, 60, 1);
  new ui::tStaticText(&dlg,
                      "During the installation a log window will show what happens. This log will also be saved "
                      "to a file for future reference.",
                      3, 9, 60, 3);
}

// --- install type ---

void tTypePage::Build(tWizardDialog& dlg) {
  auto* hint = new ui::tStaticText(&dlg, "", 7, 7, 48, 3);
  // The radio group keeps a reference to Root.Hints, so the root must outlive it.
  Buttons = new tTypeRadioButtons(&dlg, 2, 1, 62, Root.Hints, hint);
  new ui::tStaticText(&dlg,
                      "Note, that this dialog defines your initial selection, which can be fine-tuned in the next "
                      "step.",
                      2, 10, 62, 2);
  Buttons->SetValue(Type);
  // Shows the hint for the type that is already chosen, before the cursor first moves.
  Buttons->ShowHint(Buttons->Value());
}

void tTypePage::Store() { Type = Buttons->Value(); }

bool tTypePage::Apply(int command) {
  // Only Next writes the type into the answers; Prev leaves them as they were.
  if (command != cmNext) return true;
  Answers.Answers().InstallType = Type;
  // The walk starts the selection afresh; the component page answers again.
  Answers.Answers().Components.clear();
  Answers.ApplyType();
  return true;
}

FWidget* tTypePage::FirstFocus() { return Buttons->CheckedButton(); }

// --- components ---

void tComponentPage::Build(tWizardDialog& dlg) {
  dlg.AddComponentControls(8, 3, 3);
  new tBroadcastText(&dlg, 3, 12, 50, 1, cmSizeText);
  List = dlg.List;
  // Row puts the list cursor back where Store last saw it.
  List->SetData(&Root, Row);
}

void tComponentPage::Store() { Row = List->Current(); }

bool tComponentPage::Apply(int) {
  // This runs for every command, so Prev also records the current selection.
  Answers.Answers().Components = SelectionAnswers(Root);
  return true;
}

FWidget* tComponentPage::FirstFocus() { return List; }

// --- drive (Win32) ---

void tDrivePage::Build(tWizardDialog& dlg) {
  int64_t required = Root.SizeKiB();
  new ui::tStaticText(&dlg, kDriveLabel, 2, 1, 29, 1);
  new ui::tStaticText(&dlg, RequiredText(required), 3, 12, 24, 1);
  new tFreeSpaceText(&dlg, 28, 12, 25, required, cmFreeSpace);
  Drives = new tDriveList(&dlg, 3, 2, 51, 10, false, true, required);
  Drives->SetData(Drive);
}

void tDrivePage::Store() { Drive = Drives->GetData(Drive); }

bool tDrivePage::Apply(int command) {
  tAnswers& answers = Answers.Answers();
  answers.Drive = Drive;
  if (command != cmNext) {
    // Without Next, the drive is stored on the root with no checks, and no question about space is
    // asked.
    Root.Drive = Drive;
    return true;
  }
  // Another drive is another question.
  answers.AllowLowSpace.reset();
  try {
    Answers.ApplyDrive();
  } catch (const eAnswerError&) {
    // The user chose not to go on with a drive that is too small: choose again.
    return false;
  }
  return true;
}

FWidget* tDrivePage::FirstFocus() { return Drives; }

// --- name case (Win32) ---

void tNameCasePage::Build(tWizardDialog& dlg) {
  Radio = new ui::tRadioGroup(&dlg, kNameCaseLabel, kNameCaseItems, 2, 1, 46);
  Radio->SetValue(NameCase);
}

void tNameCasePage::Store() { NameCase = Radio->Value(); }

bool tNameCasePage::Apply(int) {
  Answers.Answers().NameCase = NameCase;
  Answers.ApplyNameCase();
  return true;
}

FWidget* tNameCasePage::FirstFocus() { return Radio->CheckedButton(); }

// --- parameters ---

tInstData* tParamPage::Node(int slot) const {
  // ParamIndex returns a negative index for a slot past the end of Params, and such a slot has no
  // node.
  int k = wizard::ParamIndex(Page, slot, int(Params.size()));
  return k < 0 ? nullptr : Params[std::size_t(k)];
}

void tParamPage::Load() {
  for (int i = 0; i < wizard::kParamsPerPage; ++i)
    if (tInstData* node = Node(i)) Values[std::size_t(i)] = LimitText(node->GetParamValue(), kParamLength);
}

void tParamPage::Build(tWizardDialog& dlg) {
  for (int i = 0; i < wizard::kParamsPerPage; ++i) {
    tInstData* node = Node(i);
    // Slots fill in order, so the first empty slot ends the page.
    if (!node) break;
    auto slot = std::size_t(i);
    // Each parameter takes three rows: its prompt at 3i+1 and its input at 3i+2. For example, slot
    // 1 uses rows 4 and 5.
    new ui::tStaticText(&dlg, node->GetParamPrompt(), 2, 3 * i + 1, 55, 1);
    auto* input = new FLineEdit(&dlg);
    input->setGeometry(FPoint{3, 3 * i + 2}, FSize{54, 1});
    input->setMaxLength(kParamLength);
    input->unsetShadow();
    input->setText(ui::ToFString(Values[slot]));
    // Shown remembers what the field started with, so Store can tell an edit from an untouched
    // value.
    Shown[slot] = Values[slot];
    Inputs[slot] = input;
  }
}

void tParamPage::Store() {
  for (std::size_t i = 0; i < Inputs.size(); ++i) {
    // Slots that Build never reached have no input.
    if (!Inputs[i]) continue;
    FString typed = Inputs[i]->getText();
    // An untouched value keeps its bytes, whatever their code page.
    if (typed != ui::ToFString(Shown[i])) Values[i] = LimitText(ui::FromFString(typed), kParamLength);
  }
}

bool tParamPage::Apply(int command) {
  tAnswers& answers = Answers.Answers();
  for (int i = 0; i < wizard::kParamsPerPage; ++i) {
    tInstData* node = Node(i);
    if (!node) break;
    const std::string& value = Values[std::size_t(i)];
    // The root's parameter is the base directory; every other node is stored as a parameter under
    // its Id.
    if (node == &Root)
      answers.BaseDir = value;
    else
      answers.SetParam(node->Id, value);
    // Values are saved for any command, but only Next checks and applies them.
    node->SetParamValue(value);
    if (command != cmNext) continue;
    if (node == &Root) {
      // A directory is a question of its own each time.
      answers.UseExisting.reset();
      answers.CreateDir.reset();
      // The check may create the base directory; an abort takes it away again.
      Created.Around(Root.ApplyNameCase(Root.GetTargetDir()), [this] {
        Answers.ApplyBaseDir();
        Answers.Commit();
      });
    } else {
      // A parameter other than the base directory is applied on its own, with no directory
      // handling.
      Answers.ApplyParam(node);
    }
  }
  return true;
}
