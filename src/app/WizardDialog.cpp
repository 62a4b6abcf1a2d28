/*
 * Provides the wizard's dialogs on top of tCmdDialog. tInstallDialog lays out the component list
 * with its details line and the All, None and Details buttons. Details builds another
 * tInstallDialog for the focused child, runs it modally on the stack, and then gives the list the
 * focus and refreshes it, so nesting can go as deep as the tree does. tWizardDialog frames one
 * page: the page creates its controls through Build, then the Prev, Next or Install, and Abort
 * buttons are added. Abort and Esc ask for confirmation before the modal loop ends.
 */
#include "app/WizardDialog.h"

#include "app/Commands.h"
#include "app/ComponentList.h"
#include "app/ProgressViews.h"
#include "app/WizardPages.h"
#include "app/WizardTexts.h"
#include "ui/MessageBox.h"

using namespace finalcut;

namespace {
constexpr int kWizardWidth = 66, kWizardHeight = 18;
constexpr int kNestedHeight = 16;
}  // namespace

// --- tInstallDialog ---

tInstallDialog::tInstallDialog(FWidget* parent, const std::string& title, int width, int height)
    : tCmdDialog(parent, title, width, height) {}

void tInstallDialog::AddComponentControls(int listHeight, int buttonTop, int buttonStep) {
  new ui::tStaticText(this, kComponentLabel, 2, 1, 29, 1);
  List = new tComponentList(this, 3, 2, 51, listHeight);
  new tBroadcastText(this, 3, 2 + listHeight, 50, 2, cmDetailsText);
  // The buttons sit in column 54, buttonStep rows apart. For example, InitControls puts them at
  // rows 2, 5 and 8.
  AddButton("~A~ll", cmAll, 54, buttonTop, 10, false, true);
  AddButton("N~o~ne", cmNone, 54, buttonTop + buttonStep, 10, false, true);
  AddButton("~D~etails", cmDetails, 54, buttonTop + 2 * buttonStep, 10, true);
}

void tInstallDialog::InitControls(tInstData* node) {
  Node = node;
  AddComponentControls(7, 2, 3);
  // Back sends cmCancel, which tInstallDialog hands to tCmdDialog unchanged. Only tWizardDialog
  // asks before cancelling.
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
    // Details opens only for a focused child with visible children. Otherwise the command does
    // nothing.
    if (tInstData* child = List->FocusedChild(); child && child->CountChildren(kVisible) > 0) ShowDetails(child);
    return;
  }
  tCmdDialog::HandleCommand(command);
}

void tInstallDialog::ShowDetails(tInstData* node) {
  {
    // The nested dialog lives only for this block, so it is destroyed before this dialog
    // refreshes. It takes this dialog's parent as its parent, not this dialog.
    tInstallDialog nested(getParentWidget(), node->Title, kWizardWidth, kNestedHeight);
    nested.InitControls(node);
    nested.Execute();
  }
  // The nested dialog is gone and this one is on top again; its list takes the focus
  // (Details may have been clicked) and tells the new details and size.
  if (List) {
    List->setFocus();
    List->redraw();
    List->Refresh();
  }
  redraw();
}

// --- tTypeRadioButtons ---

tTypeRadioButtons::tTypeRadioButtons(FWidget* parent, int x, int y, int width, const std::vector<std::string>& hints,
                                     ui::tStaticText* hintText)
    : tRadioGroup(parent, kInstallTypeLabel, kInstallTypeItems, x, y, width),
      Hints(hints),
      HintText(hintText) {}

void tTypeRadioButtons::ShowHint(int i) {
  // An index outside the hints, such as -1, clears the hint text.
  HintText->SetText(i >= 0 && i < int(Hints.size()) ? Hints[std::size_t(i)] : std::string());
}

// --- tWizardDialog ---

tWizardDialog::tWizardDialog(FWidget* parent, tInstData& root, tWizardPage& page, bool firstPage, bool lastPage)
    : tInstallDialog(parent, "QX 2.1 installation", kWizardWidth, kWizardHeight), Page(page) {
  Node = &root;
  // The page's controls are created before the navigation buttons.
  Page.Build(*this);
  AddButton("~P~rev", cmPrev, 6, 14, 9);
  AddButton(lastPage ? "I~n~stall" : "~N~ext", cmNext, 16, 14, 9, Page.NextIsDefault());
  AddButton("Abort", cmCancel, 40, 14, 9);
  if (firstPage) Commands.Disable(cmPrev);
}

FWidget* tWizardDialog::FirstFocus() {
  if (FWidget* w = Page.FirstFocus()) return w;
  // The default button takes the first focus only when Next is enabled. Otherwise no widget is
  // chosen.
  return Commands.IsEnabled(cmNext) ? Default : nullptr;
}

void tWizardDialog::HandleCommand(int command) {
  if (command == cmCancel) {
    // Only OK ends the wizard. Cancel in the confirmation box returns to the page.
    if (ConfirmOkCancel(getParentWidget(), "Abort installation?")) EndModal(cmCancel);
    return;
  }
  tInstallDialog::HandleCommand(command);
}

bool ConfirmOkCancel(FWidget* parent, const std::string& text) {
  return ui::ShowMessage(parent, "Confirm", text, abOkCancel) == anOk;
}
