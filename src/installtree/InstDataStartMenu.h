#pragma once
#include "installtree/InstData.h"

// A Start Menu shortcut named Title to the program Arg1 (Win32).
class tInstDataStartMenu : public tInstDataLeaf {
 public:
  using tInstDataLeaf::tInstDataLeaf;
};
