#pragma once
// Message boxes: questions with their buttons and the error box. Long texts are wrapped;
// "\r", "\r\n" and "\n" break lines. Esc (or closing the box) answers anCancel.

#include <final/final.h>

#include <string>

#include "installtree/Ask.h"

namespace ui {

tAnswer ShowMessage(finalcut::FWidget* parent, const std::string& title, const std::string& text,
                    tAskButtons buttons);
// The error box: the text with one OK button, in the error colours.
void ShowErrorBox(finalcut::FWidget* parent, const std::string& text);

// Answers the engine's questions with message boxes.
class tMessageAsk : public tAsk {
 public:
  explicit tMessageAsk(finalcut::FWidget* parent) : Parent(parent) {}
  tAnswer Ask(const std::string& text, tAskButtons buttons) override;

 private:
  finalcut::FWidget* Parent;
};

}  // namespace ui
