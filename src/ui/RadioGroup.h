#pragma once
// Radio buttons whose value follows the cursor, as our dialogs expect: moving onto a
// button checks it (the library's buttons only check on Space).

#include <final/final.h>

#include <string>
#include <vector>

namespace ui {

class tRadioGroup : public finalcut::FButtonGroup {
 public:
  // A framed group titled `label` with one button per item ("~E~verything" style texts).
  tRadioGroup(finalcut::FWidget* parent, const std::string& label, const std::vector<std::string>& items, int x,
              int y, int width);
  int Value() const;
  void SetValue(int value);
  // Moves the cursor (and so the value) `delta` buttons on from `from`, round the group.
  void Step(finalcut::FRadioButton* from, int delta);
  // The checked button, to be focused when the page opens.
  finalcut::FRadioButton* CheckedButton() const;

 protected:
  // The cursor moved onto item `i` (after it was checked).
  virtual void MovedTo(int /*i*/) {}

 private:
  std::vector<finalcut::FRadioButton*> Buttons;
};

}  // namespace ui
