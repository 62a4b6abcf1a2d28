#pragma once
// The commands the adapter itself gives meaning to: the standard ones every dialog knows.
// The application numbers its own commands from 100 on.

namespace ui {

enum tStdCommand {
  cmQuit = 1,
  cmClose = 4,
  cmOK = 10,
  cmCancel = 11,
  cmYes = 12,
  cmNo = 13,
};

}  // namespace ui
