#pragma once
// A one-column list whose row texts are asked for at every draw, and only for the rows in
// view, so a list always shows the model as it is now. It has a vertical scroll bar in
// its last column.

#include <final/final.h>

#include <memory>
#include <string>

namespace ui {

class tLazyList : public finalcut::FWidget {
 public:
  tLazyList(finalcut::FWidget* parent, int x, int y, int width, int height);

  void SetCount(int rows);
  int Count() const { return Rows; }
  int Current() const { return Cur; }
  void SetCurrent(int row);

 protected:
  virtual std::string RowText(int row) = 0;
  // The focused row changed (or was set).
  virtual void CurrentChanged() {}
  // Space on the focused row (column 2), or a click at `column` (0-based, inside the list)
  // after the focus moved to the clicked row.
  virtual void RowClicked(int /*column*/, bool /*doubleClick*/) {}

  void draw() override;
  void onKeyPress(finalcut::FKeyEvent* ev) override;
  void onMouseDown(finalcut::FMouseEvent* ev) override;
  void onMouseDoubleClick(finalcut::FMouseEvent* ev) override;
  void onWheel(finalcut::FWheelEvent* ev) override;
  void onFocusIn(finalcut::FFocusEvent* ev) override;
  void onFocusOut(finalcut::FFocusEvent* ev) override;

 private:
  int TextWidth() const { return int(getWidth()) - 1; }
  int Height() const { return int(getHeight()); }
  void MoveTo(int row);
  void ScrollTop(int top);
  void UpdateBar();
  bool ClickRow(finalcut::FMouseEvent* ev);

  std::shared_ptr<finalcut::FScrollbar> VBar;
  int Rows = 0, Cur = 0, Top = 0;
};

}  // namespace ui
