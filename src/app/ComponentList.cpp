/*
 * Shows the visible children of one tInstDataParent as rows and keeps the owner dialog informed.
 * SetData chooses the node and enables All, None and Details only when there is one. Refresh
 * broadcasts the focused row's details and the node's size, and runs again after every focus
 * change. Clicks on the marker, and cmAll or cmNone broadcasts, change tag states straight in the
 * tree, then redraw and call Refresh.
 */
#include "app/ComponentList.h"

#include "app/Commands.h"
#include "app/ComponentListText.h"

tComponentList::tComponentList(ui::tCmdDialog* owner, int x, int y, int width, int height)
    : tLazyList(owner, x, y, width, height), Owner(owner) {
  // The buttons stay disabled until SetData receives a node that has children to list.
  for (int c : {cmAll, cmNone, cmDetails}) Owner->Commands.Disable(c);
}

void tComponentList::SetData(tInstData* node, int row) {
  // A node that is not a parent gives null, an empty list and disabled buttons.
  Node_ = dynamic_cast<tInstDataParent*>(node);
  SetCount(Node_ ? Node_->CountChildren(kVisible) : 0);
  for (int c : {cmAll, cmNone, cmDetails}) Owner->Commands.Enable(c, Node_ != nullptr);
  SetCurrent(row);
}

tInstData* tComponentList::FocusedChild() const {
  if (!Node_ || Current() < 0 || Current() >= Count()) return nullptr;
  return Node_->GetChild(Current());
}

std::string tComponentList::RowText(int row) {
  if (!Node_ || row < 0 || row >= Count()) return {};
  return ComponentRowText(*Node_->GetChild(row));
}

void tComponentList::Refresh() {
  if (!Node_) return;
  tInstData* child = FocusedChild();
  // With nothing focused, an empty details text clears the dialog's line.
  Owner->Broadcast(tNotice{cmDetailsText, 0, child ? ComponentDetailsText(*child) : std::string()});
  // Details is enabled only when the focused child has visible children of its own.
  Owner->Commands.Enable(cmDetails, child && child->CountChildren(kVisible) > 0);
  Owner->Broadcast(tNotice{cmSizeText, 0, ComponentSizeText(*Node_)});
}

void tComponentList::RowClicked(int column, bool doubleClick) {
  tInstData* child = FocusedChild();
  if (!child) return;
  // Any click within columns 1 to 3 changes the row's state; other columns only open a group on a
  // double click.
  if (column >= 1 && column <= 3) {
    child->SetState(ssPart);
    redraw();
    Refresh();
  } else if (doubleClick && child->CountChildren(kVisible) > 0) {
    Owner->HandleCommand(cmDetails);
  }
}

bool tComponentList::Receive(const tNotice& notice) {
  if (!Node_ || (notice.Command != cmAll && notice.Command != cmNone)) return false;
  Node_->SetState(notice.Command == cmAll ? ssYes : ssNo);
  redraw();
  Refresh();
  // Every list of the dialog hears the buttons.
  return false;
}
