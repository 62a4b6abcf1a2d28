#pragma once
// The colours of the screen.

namespace ui {

// Monochrome when the user asks for no colour (NO_COLOR set, whatever its value): the
// library then marks focus and state with characters instead. Call once the application
// object exists and before anything is drawn.
void ChoosePalette();

}  // namespace ui
