#pragma once
// The engine's only way to the user interface: numbered notifications, delivered at once on
// the caller's thread. The front end, the headless log collector and test recorders
// implement tNotify.

#include <string>

enum tEngineCommand {
  cmLogLine = 109,       // Text: one log line ("~" continues the previous line)
  cmProgressStep = 110,  // Value: -1, one more item done
  cmFileProgress = 111,  // Value: percent of the current item
  cmFileName = 112,      // Text: the file being unpacked
  cmSaveLog = 114,       // Text: full path of the process log to save
};

struct tNotice {
  int Command = 0;
  long Value = 0;
  std::string Text;
};

class tNotify {
 public:
  virtual ~tNotify() = default;
  virtual void Notify(const tNotice& notice) = 0;
};

// The listener the engine reports to; none set means nobody listens.
void SetNotify(tNotify* listener);
void Broadcast(int command, long value, const std::string& text = std::string());
