/*
 * Keeps log lines for display and saving, and routes notices: log lines are added, a save request
 * writes the collected lines, and any other notice is kept in Others.
 */
#include "installtree/LogLines.h"

#include <algorithm>

#include "strutil/StrUtil.h"
#include "strutil/TextFile.h"

bool tLogLines::Add(const std::string& text) {
  std::string line = text;
  // Carriage returns and newlines become blanks, so one call never adds more than one line.
  std::replace(line.begin(), line.end(), '\r', ' ');
  std::replace(line.begin(), line.end(), '\n', ' ');
  line = LimitText(EscapeControls(line));
  // A "~" line is joined to the previous line without its "~": "Copy a" followed by "~ OK" gives
  // "Copy a OK". The method returns true for such a join.
  bool continued = !line.empty() && line[0] == '~' && !Lines_.empty();
  if (continued) {
    Lines_.back() = LimitText(Lines_.back() + line.substr(1));
  } else {
    // A continuation with nothing before it starts a line of its own.
    if (!line.empty() && line[0] == '~') line.erase(0, 1);
    Lines_.push_back(line);
  }
  Longest_ = std::max(Longest_, Lines_.back().size());
  return continued;
}

bool tLogLines::SaveTo(const std::string& path, std::string& error) const {
  return WriteTextFile(path, Lines_, error);
}

void tLogCollector::Notify(const tNotice& notice) {
  if (notice.Command == cmLogLine) {
    Log.Add(notice.Text);
  } else if (notice.Command == cmSaveLog) {
    std::string error;
    // A failed save is added as a line of its own, so it shows in the collected log but not in the
    // file.
    if (!Log.SaveTo(notice.Text, error)) Log.Add("Could not save the log to " + notice.Text + ": " + error);
  } else {
    Others.push_back(notice);
  }
}
