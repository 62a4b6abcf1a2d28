#pragma once
// The bottom row with the key hints, drawn as "Alt-X Exit" (the library's own status bar
// would read "Meta+X-Exit"). A click on a hint sends its command; the keys themselves are
// handled by the application. It is a window of its own, as only windows hear the mouse,
// but one that never takes the focus.

#include <final/final.h>

#include <functional>
#include <string>
#include <vector>

namespace ui {

class tStatusLine : public finalcut::FWindow {
 public:
  struct tItem {
    std::string Text;  // "~Alt-X~ Exit": the part between "~" is highlighted
    int Command;
  };
  tStatusLine(finalcut::FWidget* parent, std::vector<tItem> items, std::function<void(int)> send);
  // Follows the terminal's size: the bottom row, full width.
  void Place();
  // A message in place of the hints (empty: the hints again).
  void SetMessage(const std::string& text);

 protected:
  void draw() override;
  void onMouseDown(finalcut::FMouseEvent* ev) override;

 private:
  std::vector<tItem> Items;
  std::string Message;
  std::function<void(int)> Send;
};

}  // namespace ui
