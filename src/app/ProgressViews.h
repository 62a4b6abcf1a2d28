#pragma once
// The views that show a run's progress: a one-row progress bar, a text line that listens
// to a broadcast, and the box "Installation in progress" that holds them.

#include <cstdint>
#include <functional>

#include "ui/Broadcast.h"
#include "ui/CmdDialog.h"
#include "ui/StaticText.h"

// One row of shade characters: the done part light, the rest dark. A caption, when given,
// tells the count as "N of M items, P %".
class tProgressBar : public finalcut::FWidget, public ui::tReceiver {
 public:
  tProgressBar(finalcut::FWidget* parent, int x, int y, int width, int command, int64_t max,
               ui::tStaticText* caption = nullptr);
  ~tProgressBar() override;
  bool Receive(const tNotice& notice) override;
  int64_t Current() const { return Current_; }
  // The count at its maximum.
  void Complete();

 protected:
  void draw() override;

 private:
  void Changed();
  int64_t Max, Current_ = 0;
  int Command;
  ui::tStaticText* Caption;
};

// A static text replaced by every broadcast of its command (empty text when none came).
class tBroadcastText : public ui::tStaticText, public ui::tReceiver {
 public:
  tBroadcastText(finalcut::FWidget* parent, int x, int y, int width, int height, int command);
  bool Receive(const tNotice& notice) override;

 private:
  int Command;
};

// "Installation in progress" at the top of the desktop: the overall bar over `steps`
// items with its count, the name of the file being unpacked and that file's bar, and a
// Cancel button. Cancel, Esc and Ctrl-C call `cancel`; the run goes on until its owner
// stops it.
class tProgressBox : public ui::tCmdDialog {
 public:
  tProgressBox(finalcut::FWidget* parent, int steps, std::function<void()> cancel);
  ~tProgressBox() override;
  void HandleCommand(int command) override;
  // Keeps every other window from input while the run lasts.
  void Hold();
  // The overall bar at its end: the run is complete.
  void Complete() { Overall->Complete(); }

 protected:
  void Place() override;
  void onKeyPress(finalcut::FKeyEvent* ev) override;

 private:
  std::function<void()> Cancel;
  tProgressBar* Overall;
};
