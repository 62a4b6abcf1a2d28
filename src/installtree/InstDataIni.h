#pragma once
#include "installtree/InstData.h"

// Rewrites the value of "[section]key" (Arg2) in the INI file Arg1 for the installation directory.
class tInstDataIni : public tInstDataLeaf {
 public:
  using tInstDataLeaf::tInstDataLeaf;
};
