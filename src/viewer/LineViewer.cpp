/*
 * Scrolls a view over text lines, drawing only the rows in view. The view keeps each line's screen
 * width, the widest width so far, a tScrollPos, and two scrollbars that both show the position and
 * change it. New text passes through Changed, which measures lines, updates the limits and bars,
 * and asks for a redraw. Keys, the wheel and the bars all move the view through ScrollTo, which
 * redraws only when the position changed. Subclasses can supply lines by overriding LineCount and
 * LineText; tFileViewer fills Lines from a file once, at construction.
 */
#include "viewer/LineViewer.h"

#include <algorithm>

#include "strutil/StrUtil.h"
#include "ui/FcText.h"
#include "ui/Redraw.h"
#include "ui/ScreenText.h"

using namespace finalcut;

// Takes this widget out of the redraw requests that Changed and ScrollTo add it to.
tLineViewer::~tLineViewer() { ui::ForgetRedraw(this); }

tLineViewer::tLineViewer(FWidget* parent) : FWidget(parent) {
  VBar = std::make_shared<FScrollbar>(Orientation::Vertical, this);
  HBar = std::make_shared<FScrollbar>(Orientation::Horizontal, this);
  for (auto* bar : {VBar.get(), HBar.get()}) {
    bar->setMinimum(0);
    bar->setValue(0);
  }
  // Each bar moves only its own axis and keeps the other offset as it is.
  VBar->addCallback("change-value", [this] { ScrollTo(Pos_.Left, VBar->getValue()); });
  HBar->addCallback("change-value", [this] { ScrollTo(HBar->getValue(), Pos_.Top); });
}

void tLineViewer::setGeometry(const FPoint& p, const FSize& s, bool adjust) {
  FWidget::setGeometry(p, s, adjust);
  int w = int(s.getWidth()), h = int(s.getHeight());
  // In a 40x10 view, VBar takes column 40 on rows 1 to 9 and HBar takes row 10 on columns 1 to 39.
  // The text area is 39x9, and cell (40,10) is the corner.
  VBar->setGeometry(FPoint{w, 1}, FSize{1, std::size_t(std::max(h - 1, 1))});
  HBar->setGeometry(FPoint{1, h}, FSize{std::size_t(std::max(w - 1, 1)), 1});
  Pos_.Width = std::max(w - 1, 1);
  Pos_.Height = std::max(h - 1, 1);
  UpdateLimits();
}

void tLineViewer::AddLine(const std::string& text) {
  Lines.push_back(tLine{ui::CutText(text, kMaxText)});
  Changed();
}

void tLineViewer::AppendToLast(const std::string& text) {
  if (Lines.empty()) {
    AddLine(text);
    return;
  }
  Lines.back().Text = ui::CutText(Lines.back().Text + text, kMaxText);
  Changed();
}

void tLineViewer::Changed() {
  MeasureLines();
  UpdateLimits();
  ui::RequestRedraw(this);
}

void tLineViewer::MeasureLines() {
  // Lines are only added, and only the last one grows.
  std::size_t count = LineCount();
  // The last measured line is measured again because it may have grown. With 5 widths and 7 lines,
  // indices 4 to 6 are measured. Longest_ only ever grows.
  std::size_t from = Widths.empty() ? 0 : Widths.size() - 1;
  Widths.resize(count);
  for (std::size_t i = from; i < count; ++i) {
    Widths[i] = ui::ColumnWidth(LineText(i));
    Longest_ = std::max(Longest_, Widths[i]);
  }
}

void tLineViewer::UpdateLimits() {
  Pos_.Lines = LineCount();
  Pos_.Longest = Longest_;
  Pos_.Clamp();
  UpdateBars();
}

void tLineViewer::UpdateBars() {
  VBar->setRange(0, Pos_.MaxTop());
  // The whole extent is the line count (at least 1) and a page is the text height.
  VBar->setPageSize(int(std::max<std::size_t>(Pos_.Lines, 1)), Pos_.Height);
  VBar->setValue(Pos_.Top);
  VBar->calculateSliderValues();
  HBar->setRange(0, Pos_.MaxLeft());
  HBar->setPageSize(int(std::max<std::size_t>(Pos_.Longest, 1)), Pos_.Width);
  HBar->setValue(Pos_.Left);
  HBar->calculateSliderValues();
}

void tLineViewer::ScrollToEnd() { ScrollTo(0, Pos_.MaxTop()); }

void tLineViewer::ScrollTo(int left, int top) {
  int oldLeft = Pos_.Left, oldTop = Pos_.Top;
  Pos_.ScrollTo(left, top);
  // When a clamped request lands on the same offsets, the bars and the screen stay as they are.
  if (Pos_.Left == oldLeft && Pos_.Top == oldTop) return;
  UpdateBars();
  ui::RequestRedraw(this);
}

void tLineViewer::draw() {
  const auto& theme = getColorTheme();
  setColor(theme->dialog_fg, theme->dialog_bg);
  // Only lines whose widths are measured are drawn, in case LineCount grew before Changed ran.
  std::size_t count = std::min(LineCount(), Widths.size());
  for (int r = 0; r < Pos_.Height; ++r) {
    std::size_t i = std::size_t(Pos_.Top + r);
    FString text;
    // Offsets and widths are screen columns, so a line of wide or multi-byte characters
    // ends in the last column too.
    if (i < count && std::size_t(Pos_.Left) < Widths[i])
      text = getColumnSubString(ui::ToFString(LineText(i)), std::size_t(Pos_.Left) + 1, std::size_t(Pos_.Width));
    std::size_t used = getColumnWidth(text);
    // Padding with spaces to the full width clears whatever the row showed before.
    if (used < std::size_t(Pos_.Width)) text += FString(std::size_t(Pos_.Width) - used, L' ');
    print() << FPoint{1, r + 1} << text;
  }
  // The corner between the two bars.
  print() << FPoint{Pos_.Width + 1, Pos_.Height + 1} << L' ';
  // The bars are synced again here, so they match the position even if it moved without
  // UpdateBars.
  UpdateBars();
  // The bars lie over the window frame, which the window draws after us.
  for (auto* bar : {VBar.get(), HBar.get()}) {
    if (!bar->isShown()) bar->show();
    bar->redraw();
  }
}

void tLineViewer::onKeyPress(FKeyEvent* ev) {
  // A page is the visible text height, so Page_down on a 9-row area moves 9 lines.
  int l = Pos_.Left, t = Pos_.Top, page = Pos_.Height;
  switch (ev->key()) {
    case FKey::Up: ScrollTo(l, t - 1); break;
    case FKey::Down: ScrollTo(l, t + 1); break;
    case FKey::Left: ScrollTo(l - 1, t); break;
    case FKey::Right: ScrollTo(l + 1, t); break;
    case FKey::Page_up: ScrollTo(l, t - page); break;
    case FKey::Page_down: ScrollTo(l, t + page); break;
    case FKey::Home: ScrollTo(0, t); break;
    // End shows the end of the longest line, not of the current one.
    case FKey::End: ScrollTo(Pos_.MaxLeft(), t); break;
    case FKey::Ctrl_page_up: ScrollTo(l, 0); break;
    case FKey::Ctrl_page_down: ScrollTo(l, Pos_.MaxTop()); break;
    case FKey::Ctrl_home: ScrollTo(0, 0); break;
    case FKey::Ctrl_end: ScrollTo(0, Pos_.MaxTop()); break;
    // Other keys go to the base widget and are not accepted here.
    default: FWidget::onKeyPress(ev); return;
  }
  ev->accept();
}

void tLineViewer::onWheel(FWheelEvent* ev) {
  // Each wheel step moves three lines; the offset is then clamped by ScrollTo.
  if (ev->getWheel() == MouseWheel::Up)
    ScrollTo(Pos_.Left, Pos_.Top - 3);
  else if (ev->getWheel() == MouseWheel::Down)
    ScrollTo(Pos_.Left, Pos_.Top + 3);
}

void tLineViewer::onMouseDown(FMouseEvent*) {
  if (!hasFocus()) setFocus();
}

tFileViewer::tFileViewer(FWidget* parent, const std::string& fileName) : tLineViewer(parent) {
  std::string error;
  // The lines read before a read error are kept, and the error is added after them as one more
  // line.
  for (auto& line : ReadTextLines(fileName, &error)) Lines.push_back(tLine{std::move(line)});
  // An empty window would look like an empty file.
  if (!error.empty()) Lines.push_back(tLine{ui::CutText(error, kMaxText)});
  Changed();
}
