#include "ui/RadioGroup.h"

#include <algorithm>

#include "ui/FcText.h"

namespace ui {

using namespace finalcut;

namespace {

// Enter belongs to the dialog's default button, not to the radio button under the cursor
// (which is already checked, as the cursor is the value). The arrows move within the
// group, round from the last button to the first; only Tab leaves it.
class tRadioButton : public FRadioButton {
 public:
  tRadioButton(const FString& text, tRadioGroup* group) : FRadioButton(text, group), Group(group) {}
  void onKeyPress(FKeyEvent* ev) override {
    switch (ev->key()) {
      case FKey::Enter:
      case FKey::Return: ev->ignore(); return;
      case FKey::Up:
      case FKey::Left: Group->Step(this, -1); break;
      case FKey::Down:
      case FKey::Right: Group->Step(this, 1); break;
      default: FRadioButton::onKeyPress(ev); return;
    }
    ev->accept();
  }

 private:
  tRadioGroup* Group;
};

}  // namespace

tRadioGroup::tRadioGroup(FWidget* parent, const std::string& label, const std::vector<std::string>& items, int x,
                         int y, int width)
    : FButtonGroup(ToFString(label), parent) {
  setGeometry(FPoint{x, y}, FSize{std::size_t(width), items.size() + 2});
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* b = new tRadioButton(HotKey(items[i]), this);
    b->setGeometry(FPoint{1, int(i) + 1}, FSize{std::size_t(width - 4), 1});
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
  return 0;
}

void tRadioGroup::SetValue(int value) {
  if (value < 0 || value >= int(Buttons.size())) value = 0;
  for (std::size_t i = 0; i < Buttons.size(); ++i) Buttons[i]->setChecked(int(i) == value);
  if (isShown())
    for (auto* b : Buttons) b->redraw();
}

void tRadioGroup::Step(FRadioButton* from, int delta) {
  auto n = int(Buttons.size());
  auto at = std::find(Buttons.begin(), Buttons.end(), from);
  if (at == Buttons.end() || n < 2) return;
  int to = ((int(at - Buttons.begin()) + delta) % n + n) % n;
  Buttons[std::size_t(to)]->setFocus();
  // Focus given by the program sends no focus event: check the button here.
  SetValue(to);
  redraw();
  MovedTo(to);
}

FRadioButton* tRadioGroup::CheckedButton() const {
  return Buttons.empty() ? nullptr : Buttons[std::size_t(Value())];
}

}  // namespace ui
