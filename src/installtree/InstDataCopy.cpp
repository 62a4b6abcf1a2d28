#include "installtree/InstDataCopy.h"

void tInstDataCopy::CollectParams(tParamList& list) {
  if (ListMode()) tInstDataParam::CollectParams(list);
}
