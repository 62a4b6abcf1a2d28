#pragma once
// Broadcasts: a notice handed synchronously to every view of a subtree that listens. The
// walk stops at the first view that marks the notice handled (returns true), so a text is
// taken by exactly one view, as the engine expects.

#include <final/final.h>

#include "installtree/Notify.h"

namespace ui {

class tReceiver {
 public:
  virtual ~tReceiver() = default;
  // True when the notice was handled and must go no further.
  virtual bool Receive(const tNotice& notice) = 0;
};

// Hands `notice` to `root` and every widget below it, depth first. True when handled.
bool BroadcastTo(finalcut::FObject* root, const tNotice& notice);

}  // namespace ui
