/*
 * Draws the bottom row as either the message or the hint list, and turns left clicks on a hint
 * into its command through Send. draw and onMouseDown must agree on the layout: each hint takes
 * its text without the "~" markers plus one blank on each side, laid out from column 1.
 */
#include "ui/StatusLine.h"

#include "ui/FcText.h"

namespace ui {

using namespace finalcut;

tStatusLine::tStatusLine(FWidget* parent, std::vector<tItem> items, std::function<void(int)> send)
    : FWindow(parent), Items(std::move(items)), Send(std::move(send)) {
  // Like the library's menus: never active, never focused, heard also beside a modal dialog.
  setFlags().menu_widget = true;
  unsetFocusable();
  ignorePadding();
  setAlwaysOnTop();
  Place();
}

void tStatusLine::Place() {
  // Window positions count from the parent's client area; aim at the terminal's last row.
  setGeometry(FPoint{1, 1}, FSize{getDesktopWidth(), 1}, false);
  // Subtracting the parent's terminal offset turns terminal column 1 and the last terminal row
  // into a position relative to the parent.
  setPos(FPoint{1 + 1 - getTermX(), int(getDesktopHeight()) + 1 - getTermY()}, false);
}

void tStatusLine::SetMessage(const std::string& text) {
  if (text == Message) return;
  Message = text;
  if (isShown()) redraw();
}

void tStatusLine::draw() {
  const auto& theme = getColorTheme();
  bool mono = FVTerm::getFOutput()->isMonochron();
  if (mono) setReverse(true);
  setColor(theme->statusbar_fg, theme->statusbar_bg);
  int col = 1;
  print() << FPoint{1, 1};
  if (!Message.empty()) {
    print() << L' ' << ToFString(Message);
    col += 1 + int(Message.size());
  }
  for (const auto& item : Items) {
    if (!Message.empty()) break;
    print(L' ');
    ++col;
    bool hot = false;
    for (char c : item.Text) {
      if (c == '~') {
        hot = !hot;
        // Each "~" switches the hot-key colour on or off and is not printed.
        setColor(hot ? theme->statusbar_hotkey_fg : theme->statusbar_fg, theme->statusbar_bg);
        continue;
      }
      print(wchar_t(static_cast<unsigned char>(c)));
      ++col;
    }
    print(L' ');
    ++col;
  }
  setColor(theme->statusbar_fg, theme->statusbar_bg);
  for (; col <= int(getWidth()); ++col) print(L' ');
  if (mono) setReverse(false);
}

void tStatusLine::onMouseDown(FMouseEvent* ev) {
  if (ev->getButton() != MouseButton::Left) return;
  if (!Message.empty()) return;
  int x = ev->getX(), col = 1;
  for (const auto& item : Items) {
    int len = 2;
    for (char c : item.Text)
      if (c != '~') ++len;
    // "~Alt-X~ Exit" is 10 characters plus 2 blanks, so as the first hint it answers clicks at
    // columns 1 to 12.
    if (x >= col && x < col + len) {
      Send(item.Command);
      return;
    }
    col += len;
  }
}

}  // namespace ui
