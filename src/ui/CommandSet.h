#pragma once
// Which commands of a dialog are enabled. Buttons bound to a command follow its state,
// and a disabled command is refused even when it arrives some other way.

#include <final/final.h>

#include <map>
#include <set>
#include <vector>

namespace ui {

class tCommandSet {
 public:
  void Bind(int command, finalcut::FWidget* widget);
  void Enable(int command, bool on = true);
  void Disable(int command) { Enable(command, false); }
  bool IsEnabled(int command) const { return Disabled.count(command) == 0; }

 private:
  std::map<int, std::vector<finalcut::FWidget*>> Widgets;
  std::set<int> Disabled;
};

}  // namespace ui
