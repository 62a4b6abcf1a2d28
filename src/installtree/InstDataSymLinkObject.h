#pragma once
#include "installtree/InstDataLeaf.h"

// A symbolic link at the path Title to Arg1 below the installation directory. Only where
// the platform has symbolic links (Linux); a failure shows only in the log.
class tInstDataSymLinkObject : public tInstDataLeaf {
 public:
  using tInstDataLeaf::tInstDataLeaf;
  void Plan(std::vector<std::string>& lines) const override;
  void Install() override;
};
