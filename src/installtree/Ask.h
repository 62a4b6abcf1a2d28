#pragma once
// Modal questions the engine puts to the user. The front end answers with message boxes,
// the answer file from its answers, the line mode on standard input, tests from a script.
// A box closed with Esc answers anCancel.

#include <string>

enum tAskButtons { abYesNo, abYesNoCancel, abOkCancel };
enum tAnswer { anYes, anNo, anCancel, anOk };

// The questions an answer file can answer, known by kind rather than by their text.
enum tQuestion {
  qnOther,        // a question no answer covers
  qnUseExisting,  // "Directory ... exists. Use it?"
  qnCreateDir,    // "Directory ... does not exist. Create it?"
  qnLowSpace,     // not enough free space: go on anyway?
  qnOverwrite,    // "File ... already exists. overwrite?"
};

class tAsk {
 public:
  virtual ~tAsk() = default;
  // `text` may hold line breaks as "\r" or "\r\n".
  virtual tAnswer Ask(const std::string& text, tAskButtons buttons) = 0;
  // The same for a question of a known kind; a screen has no use for the kind.
  virtual tAnswer AskAbout(tQuestion /*question*/, const std::string& text, tAskButtons buttons) {
    return Ask(text, buttons);
  }
};

// The answering party; without one every question is answered with Cancel.
void SetAsk(tAsk* asker);
tAsk* CurrentAsk();
tAnswer AskUser(const std::string& text, tAskButtons buttons, tQuestion question = qnOther);

// Makes `asker` the answering party until the scope ends; the previous one comes back.
class tAskScope {
 public:
  explicit tAskScope(tAsk* asker) : Previous(CurrentAsk()) { SetAsk(asker); }
  ~tAskScope() { SetAsk(Previous); }
  tAskScope(const tAskScope&) = delete;
  tAskScope& operator=(const tAskScope&) = delete;

 private:
  tAsk* Previous;
};
