#pragma once
// The command line: the full-screen installer by default, or the line mode, or an
// unattended installation from an answer file, or the product author's check.

#include <cstdio>
#include <string>

struct tOptions {
  bool Help = false;
  bool Version = false;
  bool Text = false;        // --text: the line mode
  std::string Answers;      // --answers FILE: unattended
  std::string Record;       // --record FILE: the answers given, written when the run starts
  bool DryRun = false;      // --dry-run: check and print the plan, write nothing
  bool Check = false;       // --check: check the product in the current directory, install nothing
};

// Reads argv[1..]; false with `error` set for an unknown option, a missing file name or a
// combination that makes no sense. `lineModeByDefault`: a program without a full-screen
// front end runs the line mode unless an answer file is given.
bool ParseOptions(int argc, const char* const argv[], tOptions& options, std::string& error,
                  bool lineModeByDefault = false);

// The usage text for the program `name`; `fullScreen`: without options it runs the
// full-screen wizard (else the line mode).
void PrintUsage(std::FILE* out, const char* name, bool fullScreen);
