#include "ui/Broadcast.h"

#include <vector>

namespace ui {

bool BroadcastTo(finalcut::FObject* root, const tNotice& notice) {
  if (!root) return false;
  if (auto* r = dynamic_cast<tReceiver*>(root); r && r->Receive(notice)) return true;
  if (!root->hasChildren()) return false;
  // A receiver may create or delete widgets; walk a copy of the list.
  std::vector<finalcut::FObject*> children(root->getChildren().begin(), root->getChildren().end());
  for (auto* child : children)
    if (BroadcastTo(child, notice)) return true;
  return false;
}

}  // namespace ui
