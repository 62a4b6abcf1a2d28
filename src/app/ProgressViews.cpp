#include "app/ProgressViews.h"

#include "app/ScreenText.h"
#include "app/fc/Redraw.h"
#include "strutil/StrUtil.h"

using namespace finalcut;

tProgressBar::tProgressBar(FWidget* parent, int x, int y, int width, int command, int64_t max)
    : FWidget(parent), Max(max), Command(command) {
  setGeometry(FPoint{x, y}, FSize{std::size_t(width), 1});
  unsetFocusable();
}

bool tProgressBar::Receive(const tNotice& notice) {
  if (notice.Command != Command) return false;
  Current_ = ProgressApply(Current_, Max, notice.Value);
  ui::RequestRedraw(this);
  return true;
}

void tProgressBar::draw() {
  const auto& theme = getColorTheme();
  setColor(theme->scrollbar_fg, theme->scrollbar_bg);
  int width = int(getWidth());
  int filled = ProgressFill(Current_, Max, width);
  // Code page 437 characters 177 and 178.
  std::wstring cells(std::size_t(filled), L'\u2592');
  cells.append(std::size_t(width - filled), L'\u2593');
  print() << FPoint{1, 1} << FString(cells);
}

tProgressBar::~tProgressBar() { ui::ForgetRedraw(this); }

tBroadcastText::tBroadcastText(FWidget* parent, int x, int y, int width, int height, int command)
    : tStaticText(parent, "", x, y, width, height), Command(command) {}

bool tBroadcastText::Receive(const tNotice& notice) {
  if (notice.Command != Command) return false;
  SetText(LimitText(notice.Text));
  return true;
}
