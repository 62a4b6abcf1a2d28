/*
 * A widget that takes no focus, wraps its text to its own width on every draw and fills each row
 * to the full width, left-aligned or centred. SetText goes through RequestRedraw, so during a run
 * its redraw may wait for FlushRedraws, which is why the destructor calls ForgetRedraw;
 * SetErrorColour redraws at once.
 */
#include "ui/StaticText.h"

#include "ui/ScreenText.h"
#include "ui/FcText.h"
#include "ui/Redraw.h"

namespace ui {

using namespace finalcut;

tStaticText::tStaticText(FWidget* parent, const std::string& text, int x, int y, int width, int height,
                         bool centred)
    : FWidget(parent), Text_(text), Centred(centred) {
  setGeometry(FPoint{x, y}, FSize{std::size_t(width), std::size_t(height)});
  unsetFocusable();
}

tStaticText::~tStaticText() { ForgetRedraw(this); }

void tStaticText::SetText(const std::string& text) {
  if (text == Text_) return;
  Text_ = text;
  RequestRedraw(this);
}

void tStaticText::SetErrorColour(bool on) {
  if (on == Error) return;
  Error = on;
  if (isShown()) redraw();
}

void tStaticText::draw() {
  const auto& theme = getColorTheme();
  if (Error) {
    setColor(theme->error_box_fg, theme->error_box_bg);
    if (FVTerm::getFOutput()->isMonochron()) setReverse(true);
  } else {
    setColor(theme->dialog_fg, theme->dialog_bg);
  }
  int width = int(getWidth());
  auto lines = WordWrap(Text_, std::size_t(width));
  for (int row = 0; row < int(getHeight()); ++row) {
    std::wstring text = row < int(lines.size()) ? ToWide(lines[row]) : std::wstring();
    if (int(text.size()) > width) text.resize(std::size_t(width));
    // Centring example: width 20 and a 5-character line give 7 leading blanks.
    int pad = Centred ? (width - int(text.size())) / 2 : 0;
    std::wstring cell = std::wstring(std::size_t(pad), L' ') + text;
    cell.resize(std::size_t(width), L' ');
    print() << FPoint{1, row + 1} << FString(cell);
  }
  if (Error) setReverse(false);
}

}  // namespace ui
