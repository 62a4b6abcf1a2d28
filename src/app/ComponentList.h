#pragma once
// The component list: one row per visible child of a tree node, "[X] ", "[ ] " or "[?] "
// and the title. Space or a click on the marker toggles the row straight in the tree; a
// double click on a group opens its own dialog.

#include "installtree/InstDataParent.h"
#include "ui/Broadcast.h"
#include "ui/CmdDialog.h"
#include "ui/LazyList.h"

class tComponentList : public ui::tLazyList, public ui::tReceiver {
 public:
  tComponentList(ui::tCmdDialog* owner, int x, int y, int width, int height);

  // Lists the children of `node` with `row` focused; none lists nothing.
  void SetData(tInstData* node, int row);
  tInstData* Node() const { return Node_; }
  tInstData* FocusedChild() const;
  // Tells the dialog the details of the focused row and the required size, and whether
  // Details can open it.
  void Refresh();
  bool Receive(const tNotice& notice) override;

 protected:
  std::string RowText(int row) override;
  void CurrentChanged() override { Refresh(); }
  void RowClicked(int column, bool doubleClick) override;

 private:
  ui::tCmdDialog* Owner;
  tInstDataParent* Node_ = nullptr;
};
