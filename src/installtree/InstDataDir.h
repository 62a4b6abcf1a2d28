#pragma once
#include "installtree/InstData.h"

// Creates the directory Arg2 below the installation directory.
class tInstDataDir : public tInstDataLeaf {
 public:
  using tInstDataLeaf::tInstDataLeaf;
};
