#pragma once
#include "installtree/InstData.h"

// A symbolic link at the path Title to Arg1 below the installation directory (Linux).
class tInstDataSymLinkObject : public tInstDataLeaf {
 public:
  using tInstDataLeaf::tInstDataLeaf;
};
