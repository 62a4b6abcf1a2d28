/*
 * Turns the command line into a tOptions and prints the usage text. ParseOptions walks argv once,
 * setting flags and taking file names through FileOption, which accepts both "--name FILE" and
 * "--name=FILE" and may use up the next argument. Only after the whole walk does it check the
 * combinations, in a fixed order: help and version end the checks at once, and --check must stand
 * alone. When lineModeByDefault is set, Text is switched on before the exclusion checks, so a
 * program without a screen front end takes the line mode unless an answer file is given.
 */
#include "app/Options.h"

#include <cstring>

namespace {

// "--name FILE" or "--name=FILE": true when argv[i] is this option; `value` then holds the
// file name (empty when it is missing) and `i` points at the last argument used.
bool FileOption(const char* name, int argc, const char* const argv[], int& i, std::string& value, bool& missing) {
  std::size_t n = std::strlen(name);
  // This is a prefix match, so "--answersX" passes here. The next tests reject it, because the
  // character after the name is neither '=' nor the end.
  if (std::strncmp(argv[i], name, n) != 0) return false;
  if (argv[i][n] == '=') {
    // "--record=" gives an empty value, which the caller treats as a missing file name.
    value = argv[i] + n + 1;
  } else if (argv[i][n] != '\0') {
    return false;
  } else if (i + 1 < argc) {
    // The separate form uses up the next argument, and the caller's loop then steps past it. For
    // "prog --answers a.ini", i moves from 1 to 2, and the loop goes on at 3.
    value = argv[++i];
  } else {
    value.clear();
  }
  // An empty argument given as the file name ("--answers ''") also counts as missing.
  missing = value.empty();
  return true;
}

}  // namespace

bool ParseOptions(int argc, const char* const argv[], tOptions& options, std::string& error,
                  bool lineModeByDefault) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool missing = false;
    std::string file;
    if (arg == "--help" || arg == "-h") {
      options.Help = true;
    } else if (arg == "--version") {
      options.Version = true;
    } else if (arg == "--text") {
      options.Text = true;
    } else if (arg == "--check") {
      options.Check = true;
    } else if (arg == "--dry-run") {
      options.DryRun = true;
    } else if (FileOption("--answers", argc, argv, i, file, missing)) {
      // The comma expression sets `error` and makes the function return false.
      if (missing) return error = "--answers needs the name of an answer file", false;
      options.Answers = file;
    } else if (FileOption("--record", argc, argv, i, file, missing)) {
      if (missing) return error = "--record needs the name of the file to write", false;
      options.Record = file;
    } else {
      error = "unknown argument '" + arg + "'";
      return false;
    }
  }
  // Help and version accept any other options without checking how they combine.
  if (options.Help || options.Version) return true;
  if (options.Check) {
    // An argc of 2 means the program name and --check alone. A repeated "--check --check" gives 3
    // and is refused.
    if (argc != 2) return error = "--check takes no other argument", false;
    return true;
  }
  // This runs before the exclusion checks, so the default line mode never clashes with an answer
  // file. It only applies when no answer file was given.
  if (lineModeByDefault && options.Answers.empty()) options.Text = true;
  if (options.Text && !options.Answers.empty()) return error = "--text and --answers exclude each other", false;
  // A dry run needs answers to check, taken either from a file or from the line-mode questions.
  if (options.DryRun && !options.Text && options.Answers.empty())
    return error = "--dry-run goes with --answers FILE or --text", false;
  if (!options.Record.empty() && !options.Answers.empty())
    return error = "--record writes the answers given in the wizard; with --answers they are in the file", false;
  // Reached only with Record set and Answers empty, because the check above already returned for
  // the other case.
  if (!options.Record.empty() && options.DryRun) return error = "a dry run writes nothing, so it records nothing", false;
  return true;
}

void PrintUsage(std::FILE* out, const char* name, bool fullScreen) {
  // The third %s finishes the sentence "Without ... options it ..." with the wording that fits
  // fullScreen.
  std::fprintf(out,
               "Usage: %s [--text | --answers FILE] [--dry-run] [--record FILE]\n"
               "       %s --check | --help | --version\n"
               "Installs Orvane v2.1 as described by install.dat in the current directory. Without\n"
               "%s\n"
               "  --text          ask the same questions line by line on standard input and output\n"
               "                  (any terminal, TERM=dumb, a pipe or a screen reader will do)\n"
               "  --answers FILE  install without questions, the answers from FILE (an INI file,\n"
               "                  see docs/answers.md); the log goes to standard output\n"
               "  --dry-run       with --answers or --text: check every answer and print what the\n"
               "                  installation would do; nothing is written\n"
               "  --record FILE   write the answers given to FILE when the installation starts, to\n"
               "                  repeat it elsewhere with --answers FILE\n"
               "  --check         check the product in the current directory (install.dat and every\n"
               "                  archive, list and file it names) without installing; exit 0 when\n"
               "                  nothing is found, 1 with findings\n"
               "  --help          show this text and exit\n"
               "  --version       show the installer's version and exit\n"
               "Exit status: 0 done, nothing failed; 1 install.dat missing or invalid; 2 a bad command\n"
               "line or answer file, or no usable terminal; 3 failed actions, or cancelled; 128+N\n"
               "stopped by signal N.\n",
               name, name,
               fullScreen ? "options it runs full screen in a terminal."
                          : "options it asks the questions line by line, as --text does.");
}
