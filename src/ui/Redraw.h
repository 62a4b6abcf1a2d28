#pragma once
// Redraws that can wait. While a run sends thousands of notices, a view that changed only
// asks to be redrawn; the asks are carried out together when the screen is brought up to
// date. Outside a run a view redraws at once.

#include <final/final.h>

namespace ui {

// Redraws `w` now, or at the next FlushRedraws while deferring.
void RequestRedraw(finalcut::FWidget* w);
// Turns deferring on or off; turning it off flushes.
void DeferRedraws(bool on);
// Carries out the pending redraws.
void FlushRedraws();
// Forgets `w` (it is about to be deleted).
void ForgetRedraw(finalcut::FWidget* w);

}  // namespace ui
