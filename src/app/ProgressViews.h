#pragma once
// Small views that listen to broadcasts: a one-row progress bar and a text line.

#include <cstdint>

#include "app/fc/Broadcast.h"
#include "app/fc/StaticText.h"

// One row of shade characters: the done part light, the rest dark.
class tProgressBar : public finalcut::FWidget, public ui::tReceiver {
 public:
  tProgressBar(finalcut::FWidget* parent, int x, int y, int width, int command, int64_t max);
  ~tProgressBar() override;
  bool Receive(const tNotice& notice) override;
  int64_t Current() const { return Current_; }

 protected:
  void draw() override;

 private:
  int64_t Max, Current_ = 0;
  int Command;
};

// A static text replaced by every broadcast of its command (empty text when none came).
class tBroadcastText : public ui::tStaticText, public ui::tReceiver {
 public:
  tBroadcastText(finalcut::FWidget* parent, int x, int y, int width, int height, int command);
  bool Receive(const tNotice& notice) override;

 private:
  int Command;
};
