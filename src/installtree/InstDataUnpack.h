#pragma once
#include "installtree/InstDataLeaf.h"

// Unpacks the archive Arg1 into Arg2 below the installation directory.
class tInstDataUnpack : public tInstDataLeaf {
 public:
  using tInstDataLeaf::tInstDataLeaf;
  void Plan(std::vector<std::string>& lines) const override;
  // False when the archive is missing, so the reader drops the node.
  bool Prune() override;
  void Install() override;
  int CountSteps() const override { return 1; }
};
