/*
 * Turns the run's failure count and stop flags into the closing message and the process exit
 * status.
 */
#include "installtree/RunState.h"

std::string tRunState::FailureText() const {
  return "Installation complete, but " + std::to_string(FailedActions()) + " actions failed; see the messages above.";
}

int tRunState::ExitStatus() const {
  if (Signal != 0) return 128 + Signal;
  return Cancelled || Aborted || FailedActions() > 0 ? 3 : 0;
}
