#include "installtree/Notify.h"

#include "installtree/Ask.h"

namespace {
tNotify* gListener = nullptr;
tAsk* gAsker = nullptr;
}  // namespace

void SetNotify(tNotify* listener) { gListener = listener; }

void Broadcast(int command, long value, const std::string& text) {
  if (gListener) gListener->Notify(tNotice{command, value, text});
}

void SetAsk(tAsk* asker) { gAsker = asker; }

tAnswer AskUser(const std::string& text, tAskButtons buttons) {
  return gAsker ? gAsker->Ask(text, buttons) : anCancel;
}
