#pragma once
// The program's console (a terminal on a POSIX host), and its command line as the program's
// texts: on the Win32 host the arguments are read from the wide command line and turned into
// UTF-8 by the rule of WideText.h, so that any file name reaches the program whole.

#include <string>
#include <vector>

enum tStdStream { ssInput, ssOutput };

// True when the stream is a console or terminal (not a file or a pipe).
bool IsConsole(tStdStream stream);
// The size of the console or terminal standard output shows; false when it cannot be told.
bool ConsoleSize(int& columns, int& rows);
// Readies the console for the program's texts (on Win32, UTF-8 both ways) until the program
// ends.
void PrepareConsole();

// The keys that end the input at the console: "Ctrl-D" on a POSIX host, "Ctrl-Z, Enter" on
// Win32.
const char* EndOfInputKeys();

// argv[0..argc-1] as the program's texts.
std::vector<std::string> ProgramArguments(int argc, char* argv[]);
