#pragma once
// The wizard's dialogs: tInstallDialog (a component dialog, nested to any depth through
// Details) and tWizardDialog (the frame of one wizard page: the page's controls and the
// navigation buttons).

#include <string>
#include <vector>

#include "installtree/InstData.h"
#include "ui/CmdDialog.h"
#include "ui/RadioGroup.h"
#include "ui/StaticText.h"

class tComponentList;
class tWizardPage;

class tInstallDialog : public ui::tCmdDialog {
 public:
  tInstallDialog(finalcut::FWidget* parent, const std::string& title, int width, int height);
  // The nested component layout for the children of `node`.
  void InitControls(tInstData* node);
  void HandleCommand(int command) override;
  void BroadcastDone(int command) override;
  // Opens the nested dialog for `node` and refreshes this one when it closes.
  virtual void ShowDetails(tInstData* node);
  // The component list with its details line, label and the All, None and Details buttons.
  void AddComponentControls(int listHeight, int buttonTop, int buttonStep);

  tComponentList* List = nullptr;
  tInstData* Node = nullptr;

 protected:
  finalcut::FWidget* FirstFocus() override;
};

// Radio buttons for the install type; the hint under them follows the cursor.
class tTypeRadioButtons : public ui::tRadioGroup {
 public:
  tTypeRadioButtons(finalcut::FWidget* parent, int x, int y, int width, const std::vector<std::string>& hints,
                    ui::tStaticText* hintText);
  // Shows the hint of `i`; nothing when install.dat has no hint for it.
  void ShowHint(int i);

 protected:
  void MovedTo(int i) override { ShowHint(i); }

 private:
  const std::vector<std::string>& Hints;
  ui::tStaticText* HintText;
};

class tWizardDialog : public tInstallDialog {
 public:
  // "QX 2.1 installation" with the page's controls, then Prev, Next (Install on the last
  // page) and Abort. Prev is off on the welcome page.
  tWizardDialog(finalcut::FWidget* parent, tInstData& root, tWizardPage& page, bool firstPage, bool lastPage);
  // Cancel (Abort or Esc) asks first.
  void HandleCommand(int command) override;

 protected:
  finalcut::FWidget* FirstFocus() override;

 private:
  tWizardPage& Page;
};

// Asks `text` in a confirmation box; true for OK.
bool ConfirmOkCancel(finalcut::FWidget* parent, const std::string& text);
