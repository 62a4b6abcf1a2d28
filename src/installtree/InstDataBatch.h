#pragma once
#include "installtree/InstData.h"

// Rewrites the batch file Arg1 for the installation directory, keeping a backup.
class tInstDataBatch : public tInstDataLeaf {
 public:
  using tInstDataLeaf::tInstDataLeaf;
};
