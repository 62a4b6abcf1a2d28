/*
 * Shares the cancel state between the run and the stop-signal handler through lock-free atomics:
 * tRunScope opens and closes a run, and the handler records a cancel during one or otherwise ends
 * the program at once.
 */
#include "installtree/Cancel.h"

#include <atomic>
#include <cstdlib>

#include "platform/StopSignals.h"

namespace {

// Lock-free atomics: the signal handler reads and writes them.
std::atomic<bool> gRunning{false};
std::atomic<bool> gCancel{false};
std::atomic<int> gSignal{0};
void (*gBeforeExit)() = nullptr;

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void OnStopSignal(int signal) {
  if (gRunning.load()) {
    int none = 0;
    // Only the first signal of a run is kept: the exchange stores only while the value is still 0.
    gSignal.compare_exchange_strong(none, signal);
    gCancel.store(true);
    return;
  }
  if (gBeforeExit) gBeforeExit();
  std::_Exit(128 + signal);
}

}  // namespace

void RequestCancel() {
  if (gRunning.load()) gCancel.store(true);
}

bool CancelRequested() { return gCancel.load(); }

int StopSignal() { return gSignal.load(); }

tRunScope::tRunScope() {
  gCancel.store(false);
  gSignal.store(0);
  gRunning.store(true);
}

tRunScope::~tRunScope() {
  gRunning.store(false);
  gCancel.store(false);
}

void InstallStopSignals(void (*beforeExit)()) {
  gBeforeExit = beforeExit;
  RouteStopSignals(OnStopSignal, [] { return gRunning.load(); });
}
