#pragma once
#include "installtree/InstDataLeaf.h"

// Rewrites the value of "[section]key" (Arg2) in the INI file Arg1 below the installation
// directory, filling in the placeholders {BASEDIR} and {TARGET}.
class tInstDataIni : public tInstDataLeaf {
 public:
  using tInstDataLeaf::tInstDataLeaf;
  void Plan(std::vector<std::string>& lines) const override;
  void Install() override;
  void CheckProduct(tProductCheck& check) const override;

 private:
  static inline const std::string kNoSection = "No section given.";
};
