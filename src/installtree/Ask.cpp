#include "installtree/Ask.h"

namespace {
tAsk* gAsker = nullptr;
}  // namespace

void SetAsk(tAsk* asker) { gAsker = asker; }

tAnswer AskUser(const std::string& text, tAskButtons buttons) {
  return gAsker ? gAsker->Ask(text, buttons) : anCancel;
}
