#pragma once

#include <string>
// What the program does before its screen exists and after it is gone. Services that
// must be loaded once per run (and released at the end) hook in here.

// Unit start-up: forgets every drive. False with `error` set when the program cannot run.
bool InstallerStartup(std::string& error);
// Releases what InstallerStartup took.
void InstallerShutdown();
