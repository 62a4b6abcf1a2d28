/*
 * Provides the widgets that show a run's progress: a bar and a text line, each updated by
 * broadcast notices, and the dialog that lays them out. Each receiver returns false for notices of
 * any other command. A bar passes each value through ProgressApply, then rewrites its caption and
 * asks for a redraw instead of drawing at once. The box runs no event loop of its own: it becomes
 * modal only through Hold, and Cancel, Esc or Ctrl-C only call the callback that its owner
 * supplied.
 */
#include "app/ProgressViews.h"

#include "app/Commands.h"
#include "app/Progress.h"
#include "strutil/StrUtil.h"
#include "ui/Redraw.h"

using namespace finalcut;

tProgressBar::tProgressBar(FWidget* parent, int x, int y, int width, int command, int64_t max,
                           ui::tStaticText* caption)
    : FWidget(parent), Max(max), Command(command), Caption(caption) {
  setGeometry(FPoint{x, y}, FSize{std::size_t(width), 1});
  unsetFocusable();
  // The caption shows "0 of N items" before the first notice arrives.
  if (Caption) Caption->SetText(ProgressText(Current_, Max));
}

// Removes this bar from the pending redraws, since Changed may have requested one.
tProgressBar::~tProgressBar() { ui::ForgetRedraw(this); }

bool tProgressBar::Receive(const tNotice& notice) {
  if (notice.Command != Command) return false;
  Current_ = ProgressApply(Current_, Max, notice.Value);
  Changed();
  return true;
}

void tProgressBar::Complete() {
  // std::max keeps any count that is already larger than Max.
  Current_ = std::max(Current_, Max);
  Changed();
}

void tProgressBar::Changed() {
  if (Caption) Caption->SetText(ProgressText(Current_, Max));
  ui::RequestRedraw(this);
}

void tProgressBar::draw() {
  const auto& theme = getColorTheme();
  setColor(theme->scrollbar_fg, theme->scrollbar_bg);
  int width = int(getWidth());
  int filled = ProgressFill(Current_, Max, width);
  // Code page 437 characters 177 and 178.
  std::wstring cells(std::size_t(filled), L'\u2592');
  // width - filled is never negative, because ProgressFill returns at most width.
  cells.append(std::size_t(width - filled), L'\u2593');
  print() << FPoint{1, 1} << FString(cells);
}

tBroadcastText::tBroadcastText(FWidget* parent, int x, int y, int width, int height, int command)
    : tStaticText(parent, "", x, y, width, height), Command(command) {}

bool tBroadcastText::Receive(const tNotice& notice) {
  if (notice.Command != Command) return false;
  SetText(LimitText(notice.Text));
  return true;
}

tProgressBox::tProgressBox(FWidget* parent, int steps, std::function<void()> cancel)
    : tCmdDialog(parent, "Installation in progress", 60, 10), Cancel(std::move(cancel)) {
  auto* count = new ui::tStaticText(this, "", 3, 2, 54, 1);
  // The overall bar counts `steps` items and writes them to the count line below it. The file bar
  // under it counts up to 100.
  Overall = new tProgressBar(this, 3, 1, 54, cmProgressStep, steps, count);
  new tBroadcastText(this, 3, 3, 54, 1, cmFileName);
  new tProgressBar(this, 3, 4, 54, cmFileProgress, 100);
  AddButton("Cancel", cmCancel, 24, 6, 10);
  Place();
}

tProgressBox::~tProgressBox() {
  // A modal dialog that hides ends the event loop it thinks it runs; this one runs none.
  if (isModal()) unsetModal();
}

void tProgressBox::Hold() {
  if (!isModal()) setModal();
}

void tProgressBox::Place() {
  int x = 1 + (int(getDesktopWidth()) - int(getWidth())) / 2;
  // Centres the box across the desktop, and moves it to column 1 when the desktop is narrower than
  // the box. For example, a desktop 80 wide and a box 60 wide give x = 11.
  setPos(FPoint{x < 1 ? 1 : x, 1}, false);  // the desktop's first row
}

void tProgressBox::HandleCommand(int command) {
  if (command == cmCancel && Cancel) Cancel();
}

void tProgressBox::onKeyPress(FKeyEvent* ev) {
  // Ctrl-C is consumed here as Cancel, so the base dialog never sees it.
  if (ev->key() == FKey::Ctrl_c) {
    ev->accept();
    HandleCommand(cmCancel);
    return;
  }
  tCmdDialog::onKeyPress(ev);
}
