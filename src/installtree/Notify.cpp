/*
 * Keeps one listener; Broadcast wraps its arguments into a tNotice and passes it on.
 */
#include "installtree/Notify.h"

namespace {
tNotify* gListener = nullptr;
}  // namespace

void SetNotify(tNotify* listener) { gListener = listener; }

void Broadcast(int command, long value, const std::string& text) {
  if (gListener) gListener->Notify(tNotice{command, value, text});
}
