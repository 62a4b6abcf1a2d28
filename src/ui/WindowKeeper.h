#pragma once
// The library neither raises the window under a modal dialog or message box again when the
// modal closes, nor keeps the stacking order: the window it activates instead may be
// another one, and every second close the calling dialog ends up hidden while it still
// holds the keyboard. A keeper records the shown windows, the active one and its focus,
// and puts them back as they were when it goes.

#include <final/final.h>

#include <vector>

namespace ui {

class tWindowKeeper {
 public:
  tWindowKeeper();
  // Restores what was recorded, as far as it still exists.
  ~tWindowKeeper();
  tWindowKeeper(const tWindowKeeper&) = delete;
  tWindowKeeper& operator=(const tWindowKeeper&) = delete;

 private:
  std::vector<finalcut::FWindow*> Order;  // bottom to top
  finalcut::FWindow* Active = nullptr;
  finalcut::FWidget* Focus = nullptr;
};

}  // namespace ui
