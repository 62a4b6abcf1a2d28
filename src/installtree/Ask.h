#pragma once
// Modal questions the engine puts to the user. The front end answers with message boxes,
// tests from a script. A box closed with Esc answers anCancel.

#include <string>

enum tAskButtons { abYesNo, abYesNoCancel, abOkCancel };
enum tAnswer { anYes, anNo, anCancel, anOk };

class tAsk {
 public:
  virtual ~tAsk() = default;
  // `text` may hold line breaks as "\r" or "\r\n".
  virtual tAnswer Ask(const std::string& text, tAskButtons buttons) = 0;
};

// The answering party; without one every question is answered with Cancel.
void SetAsk(tAsk* asker);
tAnswer AskUser(const std::string& text, tAskButtons buttons);
