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
  // The destination's name, the archive's walk and the size of what it holds.
  void CheckProduct(tProductCheck& check) const override;
  int CountSteps() const override { return 1; }
};
