/*
 * Records on construction the shown windows in stacking order, the active window and the focused
 * widget inside it, and restores them on destruction, once a modal box run in between has closed.
 * Menu-flagged windows are left out of the snapshots. Windows that vanished meanwhile are skipped,
 * and a modal window opened meanwhile that is still shown keeps the activation.
 */
#include "ui/WindowKeeper.h"

#include <algorithm>

namespace ui {

using namespace finalcut;

namespace {

// The shown windows, bottom to top.
std::vector<FWindow*> ShownWindows() {
  std::vector<FWindow*> shown;
  if (auto* list = FVTerm::getWindowList())
    for (auto* v : *list)
      if (auto* w = dynamic_cast<FWindow*>(v); w && w->isShown() && !w->isMenuWidget()) shown.push_back(w);
  return shown;
}

bool Contains(const FObject* root, const FObject* w) {
  if (root == w) return true;
  if (!root->hasChildren()) return false;
  for (const auto* child : root->getChildren())
    if (Contains(child, w)) return true;
  return false;
}

}  // namespace

tWindowKeeper::tWindowKeeper()
    : Order(ShownWindows()), Active(dynamic_cast<FWindow*>(FWidget::getActiveWindow())), Focus(FWidget::getFocusWidget()) {
  if (Active && (!Active->isShown() || Active->isMenuWidget())) Active = nullptr;
  // Focus is remembered only when it lies inside the remembered active window.
  if (!Active || !Focus || !Contains(Active, Focus)) Focus = nullptr;
}

tWindowKeeper::~tWindowKeeper() {
  // Windows may have gone while the modal ran; touch only those still shown.
  std::vector<FWindow*> now = ShownWindows();
  auto alive = [&now](FWindow* w) { return std::find(now.begin(), now.end(), w) != now.end(); };
  bool moved = false;
  for (auto* w : Order)
    if (alive(w)) moved |= FWindow::raiseWindow(w);
  // A modal window that came up meanwhile and is still there keeps the keyboard.
  auto* current = dynamic_cast<FWindow*>(FWidget::getActiveWindow());
  bool newerModal = current && current->getFlags().modal && alive(current) &&
                    std::find(Order.begin(), Order.end(), current) == Order.end();
  if (Active && alive(Active) && !newerModal) {
    if (!Active->isWindowActive()) FWindow::setActiveWindow(Active);
    if (Focus && Contains(Active, Focus) && Focus->isShown() && Focus->isEnabled())
      Focus->setFocus();
    else
      Active->focusFirstChild();
    moved = true;
  }
  // Nothing was raised or reactivated: no redraw.
  if (!moved) return;
  for (auto* w : Order)
    if (alive(w)) w->redraw();
  if (Focus && Active && alive(Active) && Contains(Active, Focus)) Focus->redraw();
}

}  // namespace ui
