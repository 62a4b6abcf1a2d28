#pragma once
#include "installtree/InstDataLeaf.h"

// Rewrites the batch file Arg1 below the installation directory with {BASEDIR} filled in,
// keeping the original under a backup name (".ORG", else ".1", ".2", ...).
class tInstDataBatch : public tInstDataLeaf {
 public:
  using tInstDataLeaf::tInstDataLeaf;
  void Plan(std::vector<std::string>& lines) const override;
  void Install() override;
  void CheckProduct(tProductCheck& check) const override;
};
