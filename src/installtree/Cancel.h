#pragma once
// The one cancel flag of the program. The front end's Cancel and the stop signals (SIGINT,
// SIGTERM, SIGHUP) set it; the run checks it between actions and between archive entries,
// stops once the file in hand is complete, and still writes FileList.txt and the log.

// Asks the current run to stop. Safe to call from a signal handler; outside a run it has no
// effect.
void RequestCancel();
// True once a cancel was requested during the current run.
bool CancelRequested();
// The stop signal received during a run, 0 when none. The program ends with 128 + that
// number once the run has written its record.
int StopSignal();

// Marks the time a run is under way: the stop signals then cancel it instead of ending the
// program. A request (and a signal) from before the run is dropped on entry; the request is
// cleared again on leaving, so later questions are not cut short, while StopSignal stays.
class tRunScope {
 public:
  tRunScope();
  ~tRunScope();
  tRunScope(const tRunScope&) = delete;
  tRunScope& operator=(const tRunScope&) = delete;
};

// Handles SIGINT, SIGTERM and SIGHUP (on Win32 the console's stop events, see
// platform/StopSignals.h): during a run they request a cancel; outside a run `beforeExit`
// runs (it must be async-signal-safe; may be null) and the program ends at once with status
// 128 + the signal number.
void InstallStopSignals(void (*beforeExit)());
