/* Orvane runtime core */
#include "orvane.h"

int qx_version(void) {
  return 210;
}
