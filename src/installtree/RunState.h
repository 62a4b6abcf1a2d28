#pragma once
// What one installation run shares between its actions, and what its caller learns from it
// afterwards. The root holds one; it starts afresh with every run.

#include <set>
#include <string>
#include <vector>

class tInstData;

class tRunState {
 public:
  // Lines for FileList.txt, in the order the actions made them.
  std::vector<std::string> FileListLines;
  // Titles of the update packages that were not applied.
  std::vector<std::string> FailedPackages;
  // Win32 Start Menu: found by the first start-menu node of the run, used by the later ones.
  std::string StartMenuDir;
  std::string ProgramFolder;  // where shortcuts are made; empty: none can be made

  bool Cancelled = false;  // the run stopped early (Cancel or a stop signal)
  bool Aborted = false;    // a critical error ended it
  int Signal = 0;          // the stop signal received during the run, or 0

  // Counts `action` as failed; an action counts once however often it reports.
  void ActionFailed(const tInstData* action) { Failed_.insert(action); }
  int FailedActions() const { return static_cast<int>(Failed_.size()); }
  // "Installation complete, but N actions failed; see the messages above."
  std::string FailureText() const;
  // 0 no failure; 3 failures, cancelled or aborted; 128 + the signal after a stop signal.
  int ExitStatus() const;

 private:
  std::set<const tInstData*> Failed_;
};
