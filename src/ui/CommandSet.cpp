/*
 * Keeps the disabled commands in a set and the bound widgets per command; Enable updates each
 * bound widget and redraws only shown ones.
 */
#include "ui/CommandSet.h"

namespace ui {

void tCommandSet::Bind(int command, finalcut::FWidget* widget) {
  Widgets[command].push_back(widget);
  widget->setEnable(IsEnabled(command));
}

void tCommandSet::Enable(int command, bool on) {
  if (on == IsEnabled(command)) return;
  if (on)
    Disabled.erase(command);
  else
    Disabled.insert(command);
  for (auto* w : Widgets[command]) {
    w->setEnable(on);
    if (w->isShown()) w->redraw();
  }
}

}  // namespace ui
