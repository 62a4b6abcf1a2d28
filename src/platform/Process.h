#pragma once
// Starting an outside program and waiting for it. Each host has its own RunProgram; the
// command lines of both personalities are built and read in CommandLine.cpp.

#include <cstdio>
#include <string>
#include <vector>

// An environment for a child: "NAME=value" entries, in the order the child gets them.
using tEnvBlock = std::vector<std::string>;

// Starts the program at engine path `path` with the arguments in `params`; standard input is
// inherited, standard output and standard error go to the two open files, and the child sees
// `environment` (null: ours). Waits without a time limit for it to end.
// 0 with the child's exit code in `exitCode` (128 + signal number for a child killed by a
// signal, -1 when its status could not be collected); otherwise the errno of a failed start.
int RunProgram(const std::string& path, const std::string& params, const tEnvBlock* environment,
               std::FILE* out, std::FILE* err, int& exitCode);

// Argument vectors as RunProgram builds them; exposed for tests.

// Linux: the words of `params`, split at blanks and tabs. Text inside a pair of double or
// single quotes belongs to the word it stands in, without the quotes (`a"b c"d` is "ab cd",
// `""` an empty word). A quote with no partner of its kind later in the text is an ordinary
// character. Backslashes are ordinary characters.
std::vector<std::string> SplitParams(const std::string& params);

// Win32: the command line that the program gets, "\"" + path + "\" " + params.
std::string Win32CommandLine(const std::string& path, const std::string& params);
// Win32: a command line split the way the Microsoft C runtime builds argv. The first word
// ends at the closing quote of a quoted start or at the first blank, with no escapes; later
// words follow the backslash rules (2n backslashes before a quote give n and the quote
// delimits, 2n+1 give n and a literal quote) and `""` inside quotes is a literal quote.
std::vector<std::string> SplitWin32CommandLine(const std::string& commandLine);
