#pragma once
#include "installtree/InstDataLeaf.h"

// A Start Menu shortcut named Title to the program Arg1 below the installation directory,
// made through the outside shortcut library (Win32). A failure shows only in the log.
class tInstDataStartMenu : public tInstDataLeaf {
 public:
  using tInstDataLeaf::tInstDataLeaf;
  void Plan(std::vector<std::string>& lines) const override;
  void Install() override;
};
