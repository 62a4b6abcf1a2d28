#pragma once
// The drive page's views: the list of target drives and the free-space line.

#include <cstdint>
#include <string>

#include "ui/Broadcast.h"
#include "ui/CmdDialog.h"
#include "ui/LazyList.h"
#include "ui/StaticText.h"

// Drives C: to Z: with label and kind; each drive is looked at when its row is first shown.
// The focused drive's free space goes to the dialog as a cmFreeSpace broadcast.
class tDriveList : public ui::tLazyList {
 public:
  tDriveList(ui::tCmdDialog* owner, int x, int y, int width, int height, bool includeCdDrives, bool alwaysKnown,
             int64_t requiredKiB);
  // Focuses the row of `letter` (the first row when it is not listed).
  void SetData(char letter);
  // The focused drive; `fallback` when no drive is listed.
  char GetData(char fallback) const;
  const std::string& Letters() const { return Letters_; }

 protected:
  std::string RowText(int row) override;
  void CurrentChanged() override;

 private:
  ui::tCmdDialog* Owner;
  std::string Letters_;
  bool AlwaysKnown;
  int64_t Required;
};

// "available: ..." in the error colour while it is short of the required space.
class tFreeSpaceText : public ui::tStaticText, public ui::tReceiver {
 public:
  tFreeSpaceText(finalcut::FWidget* parent, int x, int y, int width, int64_t requiredKiB, int command);
  bool Receive(const tNotice& notice) override;

 private:
  void Show();
  int64_t Required, Available = -1;
  int Command;
};
