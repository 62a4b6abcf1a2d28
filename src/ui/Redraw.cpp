/*
 * Collects widgets to redraw while deferring is on, each only once, and redraws the still-shown
 * ones on FlushRedraws; with deferring off, RequestRedraw redraws at once.
 */
#include "ui/Redraw.h"

#include <vector>
#include <algorithm>

namespace ui {

namespace {
bool gDeferring = false;
std::vector<finalcut::FWidget*> gPending;
}  // namespace

void RequestRedraw(finalcut::FWidget* w) {
  if (!gDeferring) {
    if (w->isShown()) w->redraw();
    return;
  }
  if (std::find(gPending.begin(), gPending.end(), w) == gPending.end()) gPending.push_back(w);
}

void FlushRedraws() {
  // Taken out and cleared first, so redraws requested during the loop start a fresh list.
  auto pending = std::move(gPending);
  gPending.clear();
  for (auto* w : pending)
    if (w->isShown()) w->redraw();
}

void DeferRedraws(bool on) {
  gDeferring = on;
  if (!on) FlushRedraws();
}

void ForgetRedraw(finalcut::FWidget* w) { gPending.erase(std::remove(gPending.begin(), gPending.end(), w), gPending.end()); }

}  // namespace ui
