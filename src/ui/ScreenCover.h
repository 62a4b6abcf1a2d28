#pragma once
// A message in place of the whole screen, over every window, that takes every key and
// click for as long as it is shown (while the terminal is too small for the dialogs, for
// example). Whatever ran underneath goes on as it was once the cover is gone.

#include <final/final.h>

#include <string>

namespace ui {

class tScreenCover : public finalcut::FDialog {
 public:
  tScreenCover(finalcut::FWidget* parent, const std::string& message);
  ~tScreenCover() override;
  // Shows the cover over everything and takes the keyboard.
  void Cover();
  void SetMessage(const std::string& message);

 protected:
  void draw() override;
  void drawBorder() override {}
  void adjustSize() override;
  void onKeyPress(finalcut::FKeyEvent* ev) override { ev->accept(); }
  void onMouseDown(finalcut::FMouseEvent*) override {}
  void onMouseUp(finalcut::FMouseEvent*) override {}
  void onMouseMove(finalcut::FMouseEvent*) override {}
  void onMouseDoubleClick(finalcut::FMouseEvent*) override {}
  void onAccel(finalcut::FAccelEvent* ev) override { ev->accept(); }
  void onClose(finalcut::FCloseEvent* ev) override { ev->ignore(); }

 private:
  void FillScreen();
  std::string Message;
};

}  // namespace ui
