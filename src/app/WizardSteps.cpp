#include "app/WizardSteps.h"

namespace wizard {

int LastPage(int paramCount) {
  if (paramCount < 1) paramCount = 1;
  return kFirstParamPage - 1 + paramCount / kParamsPerPage + (paramCount % kParamsPerPage ? 1 : 0);
}

int NextPage(int page, int installType, bool win32) {
  ++page;
  if (page == kComponentPage && installType != kCustomSelection) page = kDrivePage;
  if (!win32)
    while (page == kDrivePage || page == kNameCasePage) ++page;
  return page;
}

int PrevPage(int page, int installType, bool win32) {
  --page;
  if (!win32)
    while (page == kDrivePage || page == kNameCasePage) --page;
  if (page == kComponentPage && installType != kCustomSelection) page = kTypePage;
  // Prev is disabled on the welcome page; should one arrive anyway, stay there rather
  // than run a page that does not exist.
  return page < kWelcomePage ? kWelcomePage : page;
}

int ParamIndex(int page, int slot, int paramCount) {
  if (page < kFirstParamPage || slot < 0 || slot >= kParamsPerPage) return -1;
  int k = (page - kFirstParamPage) * kParamsPerPage + slot;
  return k < paramCount ? k : -1;
}

}  // namespace wizard
