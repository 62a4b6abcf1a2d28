#include "installtree/InstDataUnpack.h"

#include "strutil/StrUtil.h"

bool tInstDataUnpack::Prune() { return tInstDataLeaf::Prune() && FileExists(Arg1); }
