#pragma once
// A dialog that ends with a command number, as our dialogs are written: buttons send
// commands, one button may be the default (Enter), Esc and the window's close both mean
// cancel, and a modal run returns the command that ended it. The windows under the dialog
// are as they were once it is gone.

#include <final/final.h>

#include <string>

#include "installtree/Notify.h"
#include "ui/CommandSet.h"
#include "ui/WindowKeeper.h"

namespace ui {

// The keeper is the first base, so it records the windows before the dialog exists and
// puts them back only after the dialog is entirely gone.
class tCmdDialog : private tWindowKeeper, public finalcut::FDialog {
 public:
  tCmdDialog(finalcut::FWidget* parent, const std::string& title, int width, int height);

  // Runs the dialog modally; returns the command that ended it (cmCancel for Esc).
  int Execute();
  // Ends a modal run with `command`.
  void EndModal(int command);
  // A command from a button or key. The default ends the modal run with it.
  virtual void HandleCommand(int command);
  // A broadcast button's notice went round.
  virtual void BroadcastDone(int /*command*/) {}

  // A button at (x, y) inside the client area; a default button answers Enter. A
  // broadcast button sends its command as a notice to the dialog's views instead.
  finalcut::FButton* AddButton(const std::string& tildeText, int command, int x, int y, int width,
                               bool isDefault = false, bool broadcast = false);
  // Hands a notice to every view of this dialog. True when one handled it.
  bool Broadcast(const tNotice& notice);
  void Centre();

  tCommandSet Commands;

 protected:
  bool PressDefault(finalcut::FKeyEvent* ev);
  void onKeyDown(finalcut::FKeyEvent* ev) override;
  void onKeyPress(finalcut::FKeyEvent* ev) override;
  void onClose(finalcut::FCloseEvent* ev) override;
  void onShow(finalcut::FShowEvent* ev) override;
  // The terminal changed its size: the dialog takes its place again.
  void adjustSize() override;
  // Where the dialog stands on the screen: centred.
  virtual void Place() { Centre(); }
  // The control that gets the focus when the dialog opens; none focuses the first one.
  virtual finalcut::FWidget* FirstFocus() { return nullptr; }

  int Result = 0;
  finalcut::FButton* Default = nullptr;
};

}  // namespace ui
