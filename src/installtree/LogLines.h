#pragma once
// The lines of the process log, joined as the log window shows them: a text that begins
// with "~" continues the last line, so an action can log what it starts and later its
// outcome on the same line. The log window and the headless collector both use this.

#include <string>
#include <vector>

#include "installtree/Notify.h"

class tLogLines {
 public:
  // Adds one logged text: carriage returns and line feeds become blanks, other control
  // characters are shown in caret form ("^["), a leading "~" is dropped and the rest joins
  // the last line; lines are cut at 255 characters.
  // True when the text continued the last line.
  bool Add(const std::string& text);
  // Writes every line to `path`, replacing the file whole; on failure the old file stays
  // and `error` says why.
  bool SaveTo(const std::string& path, std::string& error) const;
  const std::vector<std::string>& Lines() const { return Lines_; }
  std::size_t Longest() const { return Longest_; }

 private:
  std::vector<std::string> Lines_;
  std::size_t Longest_ = 0;
};

// A listener without a screen: keeps the log lines and saves them on cmSaveLog. A failed
// save is added to the log as one more line.
class tLogCollector : public tNotify {
 public:
  void Notify(const tNotice& notice) override;
  tLogLines Log;
  std::vector<tNotice> Others;  // every notice that is not a log line or a save request
};
