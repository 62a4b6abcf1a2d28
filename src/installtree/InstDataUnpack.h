#pragma once
#include "installtree/InstDataLeaf.h"

// Unpacks the archive Arg1 into Arg2 below the installation directory.
class tInstDataUnpack : public tInstDataLeaf {
 public:
  using tInstDataLeaf::tInstDataLeaf;
  // False when the archive is missing, so the reader drops the node.
  bool Prune() override;
  void Install() override;
};
