#pragma once
#include "installtree/InstData.h"

// Takes part in selection and sizes only.
class tInstDataDesktopObject : public tInstDataLeaf {
 public:
  using tInstDataLeaf::tInstDataLeaf;
};
