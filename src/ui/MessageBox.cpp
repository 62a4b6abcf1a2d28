#include "ui/MessageBox.h"

#include "installtree/Cancel.h"
#include "ui/FcText.h"
#include "ui/Redraw.h"
#include "ui/ScreenText.h"
#include "ui/WindowKeeper.h"

namespace ui {

using namespace finalcut;
using B = FMessageBox::ButtonType;

namespace {

// Lines of at most this many characters keep every box inside 80 columns.
constexpr std::size_t kMessageWidth = 60;

FString Wrapped(const std::string& text) {
  FString joined;
  for (const auto& line : WordWrap(text, kMessageWidth)) {
    if (!joined.isEmpty()) joined += L'\n';
    joined += ToFString(line);
  }
  return joined;
}

// A question asked during a run closes itself, answering Cancel, once the run is cancelled:
// a stop signal must not wait for a key that may never come.
class tQuestionBox : public FMessageBox {
 public:
  using FMessageBox::FMessageBox;
  ButtonType Run() {
    addTimer(100);
    return exec();
  }

 protected:
  void onTimer(FTimerEvent*) override {
    if (CancelRequested()) done(ButtonType::Reject);
  }
};

}  // namespace

tAnswer ShowMessage(FWidget* parent, const std::string& title, const std::string& text, tAskButtons buttons) {
  // A question in the middle of a run shows the screen as it is now.
  FlushRedraws();
  B b0 = B::Yes, b1 = B::No, b2 = B::Reject;
  if (buttons == abYesNoCancel) b2 = B::Cancel;
  if (buttons == abOkCancel) b0 = B::Ok, b1 = B::Cancel;
  tWindowKeeper keep;  // outlives the box
  tQuestionBox box(ToFString(title), Wrapped(text), b0, b1, b2, parent);
  switch (box.Run()) {
    case B::Yes: return anYes;
    case B::No: return anNo;
    case B::Ok: return anOk;
    default: return anCancel;  // Cancel, or Esc (which the library reports as Reject)
  }
}

void ShowErrorBox(FWidget* parent, const std::string& text) {
  tWindowKeeper keep;  // outlives the box
  FMessageBox box("Error", Wrapped(text), B::Ok, B::Reject, B::Reject, parent);
  const auto& theme = FWidget::getColorTheme();
  box.setForegroundColor(theme->error_box_fg);
  box.setBackgroundColor(theme->error_box_bg);
  box.exec();
}

tAnswer tMessageAsk::Ask(const std::string& text, tAskButtons buttons) {
  return ShowMessage(Parent, "Confirm", text, buttons);
}

}  // namespace ui
