/*
 * Keeps the answering party in one file-local pointer; AskUser hands each question to it, or
 * answers anCancel when none is set.
 */
#include "installtree/Ask.h"

namespace {
tAsk* gAsker = nullptr;
}  // namespace

void SetAsk(tAsk* asker) { gAsker = asker; }

tAsk* CurrentAsk() { return gAsker; }

tAnswer AskUser(const std::string& text, tAskButtons buttons, tQuestion question) {
  return gAsker ? gAsker->AskAbout(question, text, buttons) : anCancel;
}
