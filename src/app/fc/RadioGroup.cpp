/*
 * Builds a framed group of radio buttons, one per item, stacked under the label. Moving focus onto
 * a button checks it and reports its index through MovedTo. Enter is passed on to the dialog
 * rather than handled by a button.
 */
#include "app/fc/RadioGroup.h"

#include "app/fc/FcText.h"

namespace ui {

using namespace finalcut;

namespace {

// Enter belongs to the dialog's default button, not to the radio button under the cursor
// (which is already checked, as the cursor is the value).
class tRadioButton : public FRadioButton {
 public:
  using FRadioButton::FRadioButton;
  void onKeyPress(FKeyEvent* ev) override {
    if (ev->key() == FKey::Enter || ev->key() == FKey::Return) {
      // Ignoring the event lets it travel up to the dialog, whose default button then takes it.
      ev->ignore();
      return;
    }
    FRadioButton::onKeyPress(ev);
  }
};

}  // namespace

tRadioGroup::tRadioGroup(FWidget* parent, const std::string& label, const std::vector<std::string>& items, int x,
                         int y, int width)
    : FButtonGroup(ToFString(label), parent) {
  // The height is the item count plus two rows for the frame: three items give a height of 5, with
  // buttons on rows 1 to 3.
  setGeometry(FPoint{x, y}, FSize{std::size_t(width), items.size() + 2});
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* b = new tRadioButton(HotKey(items[i]), this);
    b->setGeometry(FPoint{1, int(i) + 1}, FSize{std::size_t(width - 4), 1});
    // Checking on focus keeps the cursor and the value the same, so arrow keys alone change the
    // choice.
    b->addCallback("focus-in", [this, b, i] {
      if (!b->isChecked()) b->setChecked();
      redraw();
      MovedTo(int(i));
    });
    Buttons.push_back(b);
  }
}

int tRadioGroup::Value() const {
  for (std::size_t i = 0; i < Buttons.size(); ++i)
    if (Buttons[i]->isChecked()) return int(i);
  // With no button checked, the first item counts as chosen.
  return 0;
}

void tRadioGroup::SetValue(int value) {
  // An out-of-range value selects the first item, the same default that Value gives.
  if (value < 0 || value >= int(Buttons.size())) value = 0;
  for (std::size_t i = 0; i < Buttons.size(); ++i) Buttons[i]->setChecked(int(i) == value);
}

FRadioButton* tRadioGroup::CheckedButton() const {
  return Buttons.empty() ? nullptr : Buttons[std::size_t(Value())];
}

}  // namespace ui
