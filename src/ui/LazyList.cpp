/*
 * A scrollable one-column list that keeps only a row count, the focused row Cur and the first
 * shown row Top, and asks RowText for each visible row on every draw. MoveTo is the one path for
 * moving the focus: it clamps Cur to the rows, scrolls Top just far enough to keep Cur in view,
 * syncs the bar and calls CurrentChanged. ScrollTop moves only the view; the bar's callback then
 * pulls Cur back into view. Keys and clicks move the focus before RowClicked is called.
 */
#include "ui/LazyList.h"

#include <algorithm>

#include "ui/FcText.h"

namespace ui {

using namespace finalcut;

tLazyList::tLazyList(FWidget* parent, int x, int y, int width, int height) : FWidget(parent) {
  setGeometry(FPoint{x, y}, FSize{std::size_t(width), std::size_t(height)});
  VBar = std::make_shared<FScrollbar>(Orientation::Vertical, this);
  // The bar sits in the last column, which TextWidth leaves out of the text area.
  VBar->setGeometry(FPoint{width, 1}, FSize{1, std::size_t(height)});
  VBar->setMinimum(0);
  VBar->setValue(0);
  VBar->addCallback("change-value", [this] {
    ScrollTop(VBar->getValue());
    // Keep the focused row in view, as a list does when its bar is dragged.
    if (Cur < Top) MoveTo(Top);
    // With Top 10, five rows in view and Cur 20, Cur moves to 14, the last visible row; MoveTo
    // also calls CurrentChanged.
    if (Cur >= Top + Height()) MoveTo(Top + Height() - 1);
  });
  UpdateBar();
}

void tLazyList::SetCount(int rows) {
  Rows = std::max(0, rows);
  // Shrinking from 100 rows to 10 with five in view turns Cur 50 into 9 and Top 40 into 5; zero
  // rows gives 0 for both.
  Cur = std::clamp(Cur, 0, std::max(0, Rows - 1));
  Top = std::clamp(Top, 0, std::max(0, Rows - Height()));
  UpdateBar();
  if (isShown()) redraw();
}

void tLazyList::SetCurrent(int row) { MoveTo(row); }

void tLazyList::MoveTo(int row) {
  Cur = Rows ? std::clamp(row, 0, Rows - 1) : 0;
  if (Cur < Top) Top = Cur;
  // With five rows in view, Top 0 and a move to row 7, Top becomes 3, so row 7 is the last one
  // shown.
  if (Cur >= Top + Height()) Top = Cur - Height() + 1;
  UpdateBar();
  if (isShown()) redraw();
  CurrentChanged();
}

void tLazyList::ScrollTop(int top) {
  Top = std::clamp(top, 0, std::max(0, Rows - Height()));
  if (isShown()) redraw();
}

void tLazyList::UpdateBar() {
  VBar->setRange(0, std::max(0, Rows - Height()));
  VBar->setPageSize(std::max(Rows, 1), Height());
  VBar->setValue(Top);
  VBar->calculateSliderValues();
  if (isShown()) VBar->redraw();
}

void tLazyList::draw() {
  const auto& theme = getColorTheme();
  bool mono = FVTerm::getFOutput()->isMonochron();
  int width = TextWidth();
  for (int r = 0; r < Height(); ++r) {
    int row = Top + r;
    bool current = row == Cur && row < Rows;
    std::wstring text;
    if (row < Rows) text = L" " + ToFString(RowText(row)).toWString();
    text.resize(std::size_t(std::max(width, 0)), L' ');
    if (current && mono) {
      // Without colours the focused row is marked the way the library marks its lists.
      if (hasFocus()) text[0] = L'\u25BA';
      if (width > 1) {
        std::size_t end = text.find_last_not_of(L' ');
        // The end marker goes just after the last non-blank character, no further than the last
        // text column, or at column 1 on a blank row.
        std::size_t at = end == std::wstring::npos ? 1 : std::min(end + 1, std::size_t(width - 1));
        if (hasFocus()) text[at] = L'\u25C4';
      }
    }
    if (current && hasFocus())
      setColor(theme->current_element_focus_fg, theme->current_element_focus_bg);
    else if (current)
      setColor(theme->current_element_fg, theme->current_element_bg);
    else
      setColor(theme->list_fg, theme->list_bg);
    if (current && mono) setReverse(true);
    print() << FPoint{1, r + 1} << FString(text);
    if (current && mono) setReverse(false);
  }
  UpdateBar();
  if (!VBar->isShown()) VBar->show();
  VBar->redraw();
}

void tLazyList::onKeyPress(FKeyEvent* ev) {
  switch (ev->key()) {
    case FKey::Up: MoveTo(Cur - 1); break;
    case FKey::Down: MoveTo(Cur + 1); break;
    // A page moves by one less than the view's height, so one row stays visible across the jump.
    case FKey::Page_up: MoveTo(Cur - Height() + 1); break;
    case FKey::Page_down: MoveTo(Cur + Height() - 1); break;
    case FKey::Home: MoveTo(0); break;
    case FKey::End: MoveTo(Rows - 1); break;
    case FKey::Space:
      if (Rows) RowClicked(2, false);
      break;
    default: FWidget::onKeyPress(ev); return;
  }
  ev->accept();
}

bool tLazyList::ClickRow(FMouseEvent* ev) {
  if (ev->getButton() != MouseButton::Left) return false;
  if (!hasFocus()) setFocus();
  // Event positions count from 1; they become 0-based here, and that x is also the column
  // RowClicked gets.
  int x = ev->getX() - 1, y = ev->getY() - 1;
  if (x < 0 || x >= TextWidth() || y < 0 || y >= Height()) return false;
  int row = Top + y;
  if (row >= Rows) return false;
  MoveTo(row);
  return true;
}

void tLazyList::onMouseDown(FMouseEvent* ev) {
  if (ClickRow(ev)) RowClicked(ev->getX() - 1, false);
}

void tLazyList::onMouseDoubleClick(FMouseEvent* ev) {
  if (ClickRow(ev)) RowClicked(ev->getX() - 1, true);
}

// The wheel scrolls three rows per notch and leaves the focused row where it is.
void tLazyList::onWheel(FWheelEvent* ev) {
  if (ev->getWheel() == MouseWheel::Up)
    ScrollTop(Top - 3);
  else if (ev->getWheel() == MouseWheel::Down)
    ScrollTop(Top + 3);
  UpdateBar();
}

void tLazyList::onFocusIn(FFocusEvent* ev) {
  FWidget::onFocusIn(ev);
  redraw();
}

void tLazyList::onFocusOut(FFocusEvent* ev) {
  FWidget::onFocusOut(ev);
  redraw();
}

}  // namespace ui
