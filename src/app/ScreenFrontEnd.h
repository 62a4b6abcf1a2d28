#pragma once
// The full-screen front end, behind one interface so that each host builds the one it has:
// the wizard on the screen library where a terminal can run it, none yet on Win32, whose
// console the library cannot drive (the line mode takes its place there).

#include "app/Options.h"

// True when this program has a full-screen front end.
bool HasScreenFrontEnd();

// Runs the wizard in the program's terminal once the program has started; `argv0` as the
// program was called. The exit status (2 when the terminal cannot show it).
int RunScreenFrontEnd(const tOptions& options, const char* name, char* argv0);
