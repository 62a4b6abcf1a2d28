#pragma once
// The pages of the installation wizard, one class each. A page object lives while its
// page is shown, across the dialogs rebuilt after a rejection, and holds what the user
// entered; in Apply it becomes the wizard's answers, which the answers' routine applies to
// the tree.

#include <array>
#include <memory>
#include <string>

#include <final/final.h>

#include "installtree/Answers.h"
#include "installtree/InstDataRoot.h"

class tWizardDialog;
class tComponentList;
class tDriveList;
class tTypeRadioButtons;
class tCreatedDirs;
namespace ui {
class tRadioGroup;
}

class tWizardPage {
 public:
  virtual ~tWizardPage() = default;
  // Takes the page's values from the tree.
  virtual void Load() {}
  // Puts the page's controls into the dialog, showing the values held.
  virtual void Build(tWizardDialog& dlg) = 0;
  // Reads the controls back into the values held; the dialog still exists.
  virtual void Store() {}
  // Writes the values into the tree on leaving with `command` (cmPrev or cmNext). False
  // keeps the user on the page; a rejected value raises eParamError.
  virtual bool Apply(int /*command*/) { return true; }
  // The control focused when the page opens; none focuses the default button.
  virtual finalcut::FWidget* FirstFocus() { return nullptr; }
  // Enter on the page presses Next.
  virtual bool NextIsDefault() const { return true; }
};

// The page object for wizard page `page`; parameter pages take their nodes from `params`.
// The pages' values go into the tree through `apply`, which keeps them as answers.
// Directories the base-directory check creates are recorded in `created`.
std::unique_ptr<tWizardPage> MakeWizardPage(int page, tInstDataRoot& root, tParamList& params,
                                            tCreatedDirs& created, tAnswerApply& apply);

class tWelcomePage : public tWizardPage {
 public:
  explicit tWelcomePage(tInstDataRoot& root) : Root(root) {}
  void Build(tWizardDialog& dlg) override;

 private:
  tInstDataRoot& Root;
};

class tTypePage : public tWizardPage {
 public:
  tTypePage(tInstDataRoot& root, tAnswerApply& apply) : Root(root), Answers(apply) {}
  void Load() override { Type = Root.GetInstallType(); }
  void Build(tWizardDialog& dlg) override;
  void Store() override;
  // Next runs the type's selection walk, which discards any fine-tuning.
  bool Apply(int command) override;
  finalcut::FWidget* FirstFocus() override;

 private:
  tInstDataRoot& Root;
  tAnswerApply& Answers;
  int Type = 0;
  tTypeRadioButtons* Buttons = nullptr;
};

class tComponentPage : public tWizardPage {
 public:
  tComponentPage(tInstDataRoot& root, tAnswerApply& apply) : Root(root), Answers(apply) {}
  void Build(tWizardDialog& dlg) override;
  void Store() override;
  // The rows' states become the component answers.
  bool Apply(int command) override;
  finalcut::FWidget* FirstFocus() override;
  // Enter opens Details here.
  bool NextIsDefault() const override { return false; }

 private:
  tInstDataRoot& Root;
  tAnswerApply& Answers;
  int Row = 0;
  tComponentList* List = nullptr;
};

class tDrivePage : public tWizardPage {
 public:
  tDrivePage(tInstDataRoot& root, tAnswerApply& apply) : Root(root), Answers(apply) {}
  void Load() override { Drive = Root.Drive; }
  void Build(tWizardDialog& dlg) override;
  void Store() override;
  // Next asks before a drive that is too small; Prev stores the drive unasked.
  bool Apply(int command) override;
  finalcut::FWidget* FirstFocus() override;

 private:
  tInstDataRoot& Root;
  tAnswerApply& Answers;
  char Drive = 'C';
  tDriveList* Drives = nullptr;
};

class tNameCasePage : public tWizardPage {
 public:
  tNameCasePage(tInstDataRoot& root, tAnswerApply& apply) : Root(root), Answers(apply) {}
  void Load() override { NameCase = Root.NameCase; }
  void Build(tWizardDialog& dlg) override;
  void Store() override;
  bool Apply(int command) override;
  finalcut::FWidget* FirstFocus() override;

 private:
  tInstDataRoot& Root;
  tAnswerApply& Answers;
  int NameCase = 0;
  ui::tRadioGroup* Radio = nullptr;
};

// Up to three parameters, each an input line under its prompt; the first one of the first
// parameter page is the base directory.
class tParamPage : public tWizardPage {
 public:
  tParamPage(int page, tInstDataRoot& root, tParamList& params, tCreatedDirs& created, tAnswerApply& apply)
      : Page(page), Root(root), Params(params), Created(created), Answers(apply) {}
  void Load() override;
  void Build(tWizardDialog& dlg) override;
  void Store() override;
  // Stores every value; Next also checks each one.
  bool Apply(int command) override;
  finalcut::FWidget* FirstFocus() override { return Inputs[0]; }

 private:
  tInstData* Node(int slot) const;
  int Page;
  tInstDataRoot& Root;
  tParamList& Params;
  tCreatedDirs& Created;
  tAnswerApply& Answers;
  std::array<std::string, 3> Values;
  std::array<std::string, 3> Shown;  // the values as the inputs got them, to keep their bytes
  std::array<finalcut::FLineEdit*, 3> Inputs{};
};
