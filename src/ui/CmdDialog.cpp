/*
 * Buttons are bound into Commands, so their enabled state follows it. A click either ends the
 * modal run through HandleCommand, or broadcasts a notice and then calls BroadcastDone. Enter
 * presses the default button, while Escape and the close box send cmCancel through HandleCommand,
 * so a disabled cmCancel keeps the dialog open. Execute resets Result, runs modally and returns
 * what EndModal stored.
 */
#include "ui/CmdDialog.h"

#include "ui/Commands.h"
#include "ui/Broadcast.h"
#include "ui/FcText.h"

namespace ui {

using namespace finalcut;

tCmdDialog::tCmdDialog(FWidget* parent, const std::string& title, int width, int height) : FDialog(parent) {
  setText(ToFString(title));
  // The window menu would offer moving and zooming that our fixed layouts do not expect.
  unsetTitlebarButtonVisibility();
  setGeometry(FPoint{1, 1}, FSize{std::size_t(width), std::size_t(height)}, false);
  Centre();
}

void tCmdDialog::Centre() {
  FWidget* root = getRootWidget();
  int w = int(root ? root->getWidth() : getDesktopWidth());
  int h = int(root ? root->getHeight() : getDesktopHeight());
  // Centred in the root widget: a width of 80 and a dialog of 40 give x = 1 + 20 = 21. y stays at
  // 2 or more.
  int x = 1 + (w - int(getWidth())) / 2;
  int y = 1 + (h - int(getHeight())) / 2;
  setPos(FPoint{x < 1 ? 1 : x, y < 2 ? 2 : y}, false);
}

int tCmdDialog::Execute() {
  // Stays cmCancel unless EndModal runs before exec returns.
  Result = cmCancel;
  // Without the modal flag exec() returns at once.
  setModal();
  exec();
  return Result;
}

void tCmdDialog::EndModal(int command) {
  Result = command;
  done(ResultCode::Accept);
}

void tCmdDialog::HandleCommand(int command) {
  if (Commands.IsEnabled(command)) EndModal(command);
}

FButton* tCmdDialog::AddButton(const std::string& tildeText, int command, int x, int y, int width, bool isDefault,
                               bool broadcast) {
  auto* b = new FButton(HotKey(tildeText), this);
  b->setGeometry(FPoint{x, y}, FSize{std::size_t(width), 1});
  b->addCallback("clicked", [this, command, broadcast] {
    // A disabled command does nothing, however the click arrives.
    if (!Commands.IsEnabled(command)) return;
    if (broadcast) {
      Broadcast(tNotice{command, 0, {}});
      BroadcastDone(command);
    } else
      HandleCommand(command);
  });
  Commands.Bind(command, b);
  if (isDefault) Default = b;
  return b;
}

bool tCmdDialog::Broadcast(const tNotice& notice) { return BroadcastTo(this, notice); }

// Both key handlers ask here, so Enter works whether it comes as key-down or key-press; false
// passes the key on to FDialog.
bool tCmdDialog::PressDefault(FKeyEvent* ev) {
  // The default button answers Enter unless the focus is on another button.
  if ((ev->key() != FKey::Enter && ev->key() != FKey::Return) || !Default || !Default->isEnabled() ||
      dynamic_cast<FButton*>(getFocusWidget()))
    return false;
  ev->accept();
  Default->emitCallback("clicked");
  return true;
}

void tCmdDialog::onKeyDown(FKeyEvent* ev) {
  if (!PressDefault(ev)) FDialog::onKeyDown(ev);
}

void tCmdDialog::onKeyPress(FKeyEvent* ev) {
  if (PressDefault(ev)) return;
  if (ev->key() == FKey::Escape || ev->key() == FKey::Escape_mintty) {
    ev->accept();
    HandleCommand(cmCancel);
    return;
  }
  FDialog::onKeyPress(ev);
}

void tCmdDialog::onClose(FCloseEvent* ev) {
  // The close itself is refused; the dialog ends only if cmCancel is enabled and reaches EndModal.
  ev->ignore();
  HandleCommand(cmCancel);
}

void tCmdDialog::adjustSize() {
  FDialog::adjustSize();
  Place();
}

void tCmdDialog::onShow(FShowEvent* ev) {
  FDialog::onShow(ev);
  FWidget* w = FirstFocus();
  if (w)
    w->setFocus();
  else
    focusFirstChild();
  // Focus given by the program sends no focus event: draw the marks now.
  if (getFocusWidget()) getFocusWidget()->redraw();
}

}  // namespace ui
