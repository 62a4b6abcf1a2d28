#include "installtree/Cancel.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

namespace {

// Lock-free atomics: the signal handler reads and writes them.
std::atomic<bool> gRunning{false};
std::atomic<bool> gCancel{false};
std::atomic<int> gSignal{0};
void (*gBeforeExit)() = nullptr;

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int signal) {
  if (gRunning.load()) {
    int none = 0;
    gSignal.compare_exchange_strong(none, signal);
    gCancel.store(true);
    return;
  }
  if (gBeforeExit) gBeforeExit();
  ::_exit(128 + signal);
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
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Block the other stop signals while one is handled, so the exit path runs once.
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, s);
  // Interrupted file calls carry on: a signal must not turn into a failed copy.
  action.sa_flags = SA_RESTART;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &action, nullptr);
}
