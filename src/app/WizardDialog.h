#pragma once
// The wizard's dialogs: tInstallDialog (a component dialog, nested to any depth through
// Details) and tWizardDialog (one page of the installation wizard).

#include <array>
#include <string>
#include <vector>

#include "app/fc/CmdDialog.h"
#include "app/fc/RadioGroup.h"
#include "app/fc/StaticText.h"
#include "installtree/InstDataRoot.h"

class tComponentList;
class tDriveList;

// What a page shows and the user changes; filled from the tree before the page runs and
// read back after it.
struct tPageData {
  int InstallType = 0;              // page 2
  tInstData* Node = nullptr;        // page 3: the node listed and the focused row
  int Row = 0;
  char Drive = 'C';                 // page 4
  int NameCase = 0;                 // page 5
  std::array<std::string, 3> Params;  // pages 6 and later, at most 80 characters each
};

class tInstallDialog : public ui::tCmdDialog {
 public:
  tInstallDialog(finalcut::FWidget* parent, const std::string& title, int width, int height);
  // The nested component layout for the children of `node`.
  void InitControls(tInstData* node);
  void HandleCommand(int command) override;
  void BroadcastDone(int command) override;
  // Opens the nested dialog for `node` and refreshes this one when it closes.
  virtual void ShowDetails(tInstData* node);

  tComponentList* List = nullptr;
  tInstData* Node = nullptr;

 protected:
  finalcut::FWidget* FirstFocus() override;
  // The component list with its details line, label and the All, None and Details buttons.
  void AddComponentControls(int listHeight, int buttonTop, int buttonStep);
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
  tWizardDialog(finalcut::FWidget* parent, int page, tParamList& params, tInstDataRoot& root, int lastPage);
  void SetData(const tPageData& data);
  void GetData(tPageData& data) const;
  // Cancel (Abort or Esc) asks first.
  void HandleCommand(int command) override;

  int Page;

 protected:
  finalcut::FWidget* FirstFocus() override;

 private:
  void InitPage();
  tParamList& ParamList;
  tInstDataRoot& Root;
  int LastPage;
  ui::tRadioGroup* Radio = nullptr;
  tTypeRadioButtons* TypeButtons = nullptr;
  tDriveList* Drives = nullptr;
  std::array<finalcut::FLineEdit*, 3> Inputs{};
  std::array<std::string, 3> Original;  // the values as they came, to keep their bytes
};

// Asks `text` in a confirmation box; true for OK.
bool ConfirmOkCancel(finalcut::FWidget* parent, const std::string& text);
