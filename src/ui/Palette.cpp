#include "ui/Palette.h"

#include <cstdlib>
#include <final/final.h>

namespace ui {

using namespace finalcut;

void ChoosePalette() {
  if (!std::getenv("NO_COLOR")) return;
  // The library took its colours from the terminal description; take them away again.
  FTermcap::max_color = 1;
  auto& attr = FOptiAttr::getInstance();
  attr.set_a_foreground_color(nullptr);
  attr.set_a_background_color(nullptr);
  attr.set_foreground_color(nullptr);
  attr.set_background_color(nullptr);
  attr.set_term_color_pair(nullptr);
  attr.set_orig_pair(nullptr);
  attr.set_orig_orig_colors(nullptr);
  attr.setMaxColor(1);
  attr.initialize();
  FTermData::getInstance().setMonochron(true);
  FApplication::setDefaultTheme();
}

}  // namespace ui
