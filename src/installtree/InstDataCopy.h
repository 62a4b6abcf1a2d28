#pragma once
#include "installtree/InstData.h"

// Copies the file Arg1, or in list mode ("|" + list file) the files the list names from the
// source directory Value, into Arg2 below the installation directory.
class tInstDataCopy : public tInstDataParam {
 public:
  using tInstDataParam::tInstDataParam;
  // Only list mode asks the user for a source directory.
  void CollectParams(tParamList& list) override;

 protected:
  bool ListMode() const { return !Arg1.empty() && Arg1[0] == '|'; }
};
