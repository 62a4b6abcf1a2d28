#pragma once
#include "installtree/InstDataLeaf.h"

// Takes part in selection and sizes only; installing it does nothing on either platform.
class tInstDataDesktopObject : public tInstDataLeaf {
 public:
  using tInstDataLeaf::tInstDataLeaf;
  void Install() override {}
};
