#include "installtree/LogLines.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/Platform.h"
#include "strutil/StrUtil.h"

bool tLogLines::Add(const std::string& text) {
  std::string line = LimitText(text);
  std::replace(line.begin(), line.end(), '\r', ' ');
  std::replace(line.begin(), line.end(), '\n', ' ');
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

bool WriteTextFile(const std::string& path, const std::vector<std::string>& lines, std::string& error) {
  std::string temp;
  tFilePtr f = Platform().CreateTempBeside(path, temp);
  if (!f) {
    error = tPlatform::ErrorText(errno);
    return false;
  }
  bool ok = true;
  for (const auto& line : lines)
    if (ok) ok = WriteLine(f.get(), line);
  if (ok && std::fflush(f.get()) != 0) ok = false;
  int err = errno;
  if (std::fclose(f.release()) != 0 && ok) ok = false, err = errno;
  if (ok && !Platform().ReplaceFile(temp, path)) ok = false, err = errno;
  if (!ok) {
    Platform().RemoveFile(temp);
    error = tPlatform::ErrorText(err);
  }
  return ok;
}

void tLogCollector::Notify(const tNotice& notice) {
  if (notice.Command == cmLogLine) {
    Log.Add(notice.Text);
  } else if (notice.Command == cmSaveLog) {
    std::string error;
    if (!Log.SaveTo(notice.Text, error)) Log.Add("Could not save the log to " + notice.Text + ": " + error);
  } else {
    Others.push_back(notice);
  }
}
