// Command lines for a child process, as each personality builds and reads them.

#include <string>
#include <vector>

#include "platform/Process.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Splits on blanks. A quote starts a span that runs to the next quote of the same kind, and the
// span joins the current word without its quotes, blanks included. A quote with no match stays as
// a plain character. For example, `a "b c"d` gives `a` and `b cd`.
std::vector<std::string> SplitParams(const std::string& params) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (std::size_t i = 0; i < params.size(); ++i) {
    char c = params[i];
    if (IsBlank(c)) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    // This is set before the quote check, so that `""` alone still gives one empty word.
    inWord = true;
    if (c == '"' || c == '\'') {
      std::size_t close = params.find(c, i + 1);
      if (close != std::string::npos) {
        word.append(params, i + 1, close - i - 1);
        i = close;
        continue;
      }
    }
    word += c;
  }
  if (inWord) words.push_back(word);
  return words;
}

std::string Win32CommandLine(const std::string& path, const std::string& params) {
  // Quoting the path keeps blanks in it to one word; params follow one blank, unchanged.
  return "\"" + path + "\" " + params;
}

std::vector<std::string> SplitWin32CommandLine(const std::string& commandLine) {
  std::vector<std::string> args;
  const std::size_t n = commandLine.size();
  std::size_t i = 0;

  // The program name: quotes switch quoting on and off, backslashes are plain.
  std::string program;
  bool inQuote = false;
  // The program name ends only at a blank outside quotes.
  for (; i < n && (inQuote || !IsBlank(commandLine[i])); ++i) {
    if (commandLine[i] == '"')
      inQuote = !inQuote;
    else
      program += commandLine[i];
  }
  args.push_back(program);

  for (;;) {
    while (i < n && IsBlank(commandLine[i])) ++i;
    if (i >= n) break;
    std::string arg;
    inQuote = false;
    while (i < n && (inQuote || !IsBlank(commandLine[i]))) {
      // Backslashes count only before a quote. Each pair gives one backslash, and an odd count
      // makes the quote literal, so three backslashes and a quote give one backslash and a quote.
      std::size_t slashes = 0;
      while (i < n && commandLine[i] == '\\') ++slashes, ++i;
      if (i < n && commandLine[i] == '"') {
        arg.append(slashes / 2, '\\');
        if (slashes % 2 == 1) {
          arg += '"';
          ++i;
        } else if (inQuote && i + 1 < n && commandLine[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          inQuote = !inQuote;
          ++i;
        }
        continue;
      }
      // Backslashes that are not followed by a quote are kept as written.
      arg.append(slashes, '\\');
      if (i < n && (inQuote || !IsBlank(commandLine[i]))) arg += commandLine[i++];
    }
    args.push_back(arg);
  }
  return args;
}
