#include "ui/ScreenCover.h"

#include "ui/FcText.h"
#include "ui/ScreenText.h"

namespace ui {

using namespace finalcut;

tScreenCover::tScreenCover(FWidget* parent, const std::string& message) : FDialog(parent), Message(message) {
  unsetTitlebarButtonVisibility();
  unsetShadow();
  ignorePadding();  // no frame or title: the whole window is ours
  setAlwaysOnTop();
  FillScreen();
}

tScreenCover::~tScreenCover() {
  // A modal dialog that hides ends the event loop it thinks it runs; this one runs none.
  if (isModal()) unsetModal();
}

void tScreenCover::Cover() {
  show();
  // Modal only once shown: shown as modal, it would run an event loop of its own.
  if (!isModal()) setModal();
  raiseWindow();
  setFocus();
  redraw();
}

void tScreenCover::SetMessage(const std::string& message) {
  if (message == Message) return;
  Message = message;
  if (isShown()) redraw();
}

void tScreenCover::FillScreen() {
  setGeometry(FPoint{1, 1}, FSize{std::max<std::size_t>(getDesktopWidth(), 1), std::max<std::size_t>(getDesktopHeight(), 1)},
              false);
}

void tScreenCover::adjustSize() {
  FDialog::adjustSize();
  FillScreen();
}

void tScreenCover::draw() {
  const auto& theme = getColorTheme();
  setColor(theme->term_fg, theme->term_bg);
  int width = int(getWidth()), height = int(getHeight());
  auto lines = WordWrap(Message, std::size_t(std::max(width - 2, 1)));
  int top = std::max(0, (height - int(lines.size())) / 2);
  for (int y = 0; y < height; ++y) {
    std::wstring row;
    int i = y - top;
    if (i >= 0 && i < int(lines.size())) {
      std::wstring text = ToWide(lines[std::size_t(i)]);
      row.assign(std::size_t(std::max(0, (width - int(text.size())) / 2)), L' ');
      row += text;
    }
    row.resize(std::size_t(width), L' ');
    print() << FPoint{1, y + 1} << FString(row);
  }
}

}  // namespace ui
