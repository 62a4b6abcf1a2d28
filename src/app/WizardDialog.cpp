#include "app/WizardDialog.h"

#include "app/Commands.h"
#include "app/ComponentList.h"
#include "app/DriveInfo.h"
#include "app/DriveList.h"
#include "app/MessageBox.h"
#include "app/ProgressViews.h"
#include "app/WizardSteps.h"
#include "app/fc/FcText.h"
#include "strutil/StrUtil.h"

using namespace finalcut;

namespace {
constexpr int kWizardWidth = 66, kWizardHeight = 18;
constexpr int kNestedHeight = 16;
constexpr std::size_t kParamLength = 80;
}  // namespace

// --- tInstallDialog ---

tInstallDialog::tInstallDialog(FWidget* parent, const std::string& title, int width, int height)
    : tCmdDialog(parent, title, width, height) {}

void tInstallDialog::AddComponentControls(int listHeight, int buttonTop, int buttonStep) {
  new ui::tStaticText(this, "Select components to install", 2, 1, 29, 1);
  List = new tComponentList(this, 3, 2, 51, listHeight);
  new tBroadcastText(this, 3, 2 + listHeight, 50, 2, cmDetailsText);
  AddButton("~A~ll", cmAll, 54, buttonTop, 10, false, true);
  AddButton("N~o~ne", cmNone, 54, buttonTop + buttonStep, 10, false, true);
  AddButton("~D~etails", cmDetails, 54, buttonTop + 2 * buttonStep, 10, true);
}

void tInstallDialog::InitControls(tInstData* node) {
  Node = node;
  AddComponentControls(7, 2, 3);
  AddButton("~B~ack", cmCancel, 25, 12, 9);
  List->SetData(node, 0);
}

FWidget* tInstallDialog::FirstFocus() { return List; }

void tInstallDialog::BroadcastDone(int) {
  // The button took the focus; give it back to the list so Space toggles rows again.
  if (List) {
    List->setFocus();
    List->redraw();
  }
}

void tInstallDialog::HandleCommand(int command) {
  if (command == cmDetails) {
    if (!Commands.IsEnabled(cmDetails) || !List) return;
    if (tInstData* child = List->FocusedChild(); child && child->CountChildren(kVisible) > 0) ShowDetails(child);
    return;
  }
  tCmdDialog::HandleCommand(command);
}

void tInstallDialog::ShowDetails(tInstData* node) {
  {
    tInstallDialog nested(getParentWidget(), node->Title, kWizardWidth, kNestedHeight);
    nested.InitControls(node);
    nested.Execute();
  }
  if (List) {
    List->redraw();
    List->Refresh();
    List->setFocus();
  }
  redraw();
}

// --- tTypeRadioButtons ---

tTypeRadioButtons::tTypeRadioButtons(FWidget* parent, int x, int y, int width, const std::vector<std::string>& hints,
                                     ui::tStaticText* hintText)
    : tRadioGroup(parent, "Select installation type",
                  {"~E~verything", "Everything that's ~F~ree", "~C~ustom selection"}, x, y, width),
      Hints(hints),
      HintText(hintText) {}

void tTypeRadioButtons::ShowHint(int i) {
  HintText->SetText(i >= 0 && i < int(Hints.size()) ? Hints[std::size_t(i)] : std::string());
}

// --- tWizardDialog ---

tWizardDialog::tWizardDialog(FWidget* parent, int page, tParamList& params, tInstDataRoot& root, int lastPage)
    : tInstallDialog(parent, "QX 2.1 installation", kWizardWidth, kWizardHeight),
      Page(page),
      ParamList(params),
      Root(root),
      LastPage(lastPage) {
  Node = &Root;
  InitPage();
}

void tWizardDialog::InitPage() {
  using namespace wizard;
  switch (Page) {
    case kWelcomePage:
      new ui::tStaticText(this, "Welcome to", 3, 1, 60, 1);
      new ui::tStaticText(this, Root.ProductTitle(), 3, 4, 60, 1, true);
      new ui::tStaticText(this, "This program will guide you through the installation.", 3, 7, 60, 1);
      new ui::tStaticText(this,
                          "During the installation a log window will show what happens. This log will also be "
                          "saved to a file for future reference.",
                          3, 9, 60, 3);
      break;
    case kTypePage: {
      auto* hint = new ui::tStaticText(this, "", 7, 7, 48, 3);
      TypeButtons = new tTypeRadioButtons(this, 2, 1, 62, Root.Hints, hint);
      Radio = TypeButtons;
      new ui::tStaticText(this,
                          "Note, that this dialog defines your initial selection, which can be fine-tuned in the "
                          "next step.",
                          2, 10, 62, 2);
      break;
    }
    case kComponentPage:
      AddComponentControls(8, 3, 3);
      new tBroadcastText(this, 3, 12, 50, 1, cmSizeText);
      break;
    case kDrivePage: {
      int64_t required = Root.SizeKiB();
      new ui::tStaticText(this, "Select drive to install to", 2, 1, 29, 1);
      new ui::tStaticText(this, RequiredText(required), 3, 12, 24, 1);
      new tFreeSpaceText(this, 28, 12, 25, required, cmFreeSpace);
      Drives = new tDriveList(this, 3, 2, 51, 10, false, true, required);
      break;
    }
    case kNameCasePage:
      Radio = new ui::tRadioGroup(this, "Create directories", {"~L~ower case", "~U~pper case", "~M~ixed case"}, 2, 1,
                                  46);
      break;
    default:
      for (int i = 0; i < kParamsPerPage; ++i) {
        int k = ParamIndex(Page, i, int(ParamList.size()));
        if (k < 0) break;
        new ui::tStaticText(this, ParamList[std::size_t(k)]->GetParamPrompt(), 2, 3 * i + 1, 55, 1);
        auto* input = new FLineEdit(this);
        input->setGeometry(FPoint{3, 3 * i + 2}, FSize{54, 1});
        input->setMaxLength(kParamLength);
        input->unsetShadow();
        Inputs[std::size_t(i)] = input;
      }
      break;
  }
  AddButton("~P~rev", cmPrev, 6, 14, 9);
  AddButton(Page == LastPage ? "I~n~stall" : "~N~ext", cmNext, 16, 14, 9, Page != kComponentPage);
  AddButton("Abort", cmCancel, 40, 14, 9);
  if (Page == kWelcomePage) Commands.Disable(cmPrev);
}

FWidget* tWizardDialog::FirstFocus() {
  if (Radio) return Radio->CheckedButton();
  if (List) return List;
  if (Drives) return Drives;
  if (Inputs[0]) return Inputs[0];
  return Commands.IsEnabled(cmNext) ? Default : nullptr;
}

void tWizardDialog::SetData(const tPageData& data) {
  using namespace wizard;
  switch (Page) {
    case kTypePage:
      TypeButtons->SetValue(data.InstallType);
      TypeButtons->ShowHint(TypeButtons->Value());
      break;
    case kComponentPage: List->SetData(data.Node, data.Row); break;
    case kDrivePage: Drives->SetData(data.Drive); break;
    case kNameCasePage: Radio->SetValue(data.NameCase); break;
    default:
      for (std::size_t i = 0; i < Inputs.size(); ++i) {
        Original[i] = data.Params[i];
        if (Inputs[i]) Inputs[i]->setText(ui::ToFString(data.Params[i]));
      }
      break;
  }
}

void tWizardDialog::GetData(tPageData& data) const {
  using namespace wizard;
  switch (Page) {
    case kTypePage: data.InstallType = TypeButtons->Value(); break;
    case kComponentPage: data.Row = List->Current(); break;
    case kDrivePage: data.Drive = Drives->GetData(data.Drive); break;
    case kNameCasePage: data.NameCase = Radio->Value(); break;
    default:
      for (std::size_t i = 0; i < Inputs.size(); ++i) {
        if (!Inputs[i]) continue;
        FString typed = Inputs[i]->getText();
        // An untouched value keeps its bytes, whatever their code page.
        data.Params[i] = typed == ui::ToFString(Original[i]) ? Original[i] : LimitText(ui::FromFString(typed), kParamLength);
      }
      break;
  }
}

void tWizardDialog::HandleCommand(int command) {
  if (command == cmCancel) {
    if (ConfirmOkCancel(getParentWidget(), "Abort installation?")) EndModal(cmCancel);
    return;
  }
  tInstallDialog::HandleCommand(command);
}

bool ConfirmOkCancel(FWidget* parent, const std::string& text) {
  return ShowMessage(parent, "Confirm", text, abOkCancel) == anOk;
}
