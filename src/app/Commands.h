#pragma once
// The command numbers that tie the front end together. The engine's own notifications
// (109 to 112 and 114) keep their numbers from the engine.

#include "installtree/Notify.h"
#include "ui/Commands.h"

enum tUiCommand {
  cmQuit = ui::cmQuit,
  cmClose = ui::cmClose,
  cmOK = ui::cmOK,
  cmCancel = ui::cmCancel,
  cmYes = ui::cmYes,
  cmNo = ui::cmNo,
  cmAbout = 100,
  cmInstall = 101,
  cmReadme = 102,
  cmShowError = 103,
  cmFatalError = 104,
  cmAll = 105,
  cmNone = 106,
  cmDetailsText = 107,
  cmLicence = 113,
  cmDetails = 115,
  cmPrev = 116,
  cmNext = 117,
  cmSizeText = 118,
  cmFreeSpace = 119,
};
