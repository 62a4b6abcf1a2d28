#pragma once
#include "installtree/InstDataLeaf.h"

// Creates the directory Arg2 below the installation directory, whatever the selection.
class tInstDataDir : public tInstDataLeaf {
 public:
  using tInstDataLeaf::tInstDataLeaf;
  void Plan(std::vector<std::string>& lines) const override;
  void Install() override;
  void CheckProduct(tProductCheck& check) const override;
};
