// A program without a full-screen front end: the line mode asks the questions instead.

#include "app/ScreenFrontEnd.h"

bool HasScreenFrontEnd() { return false; }

int RunScreenFrontEnd(const tOptions&, const char*, char*) { return 2; }
