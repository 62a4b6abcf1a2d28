// A headless installation for the signal tests: reads install.dat in DIR, installs into
// TARGET with every parameter's source directory set to DIR/src, and ends with the run's exit
// status. It tells its parent when to send a signal by printing one line:
//   --wait-before-run  "waiting" before the run starts (a signal then ends the program);
//   --pause-at N       "paused" when the Nth item of the overall progress begins, and waits
//                      there until the run is cancelled.
// Usage: headless_run DIR TARGET [--wait-before-run | --pause-at N]

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "installtree/Cancel.h"
#include "installtree/InstDataRoot.h"
#include "installtree/LogLines.h"
#include "installtree/ReadInstDat.h"

namespace {

constexpr auto kPatience = std::chrono::seconds(30);

void Tell(const char* what) {
  std::printf("%s\n", what);
  std::fflush(stdout);
}

// Keeps the log like the log window and holds the run at the chosen progress step.
class tPausingCollector : public tLogCollector {
 public:
  explicit tPausingCollector(int pauseAt) : PauseAt(pauseAt) {}
  void Notify(const tNotice& notice) override {
    tLogCollector::Notify(notice);
    if (notice.Command != cmProgressStep || ++Steps != PauseAt) return;
    Tell("paused");
    auto until = std::chrono::steady_clock::now() + kPatience;
    while (!CancelRequested() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  int PauseAt;
  int Steps = 0;
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: headless_run DIR TARGET [--wait-before-run | --pause-at N]\n");
    return 2;
  }
  InstallStopSignals(nullptr);
  int pauseAt = 0;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pause-at") == 0 && i + 1 < argc) {
      pauseAt = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--wait-before-run") == 0) {
      Tell("waiting");
      std::this_thread::sleep_for(kPatience);
      return 99;  // no signal came
    }
  }
  if (::chdir(argv[1]) != 0) return 2;
  tPausingCollector collector(pauseAt);
  SetNotify(&collector);
  std::unique_ptr<tInstDataRoot> root;
  try {
    root = ReadInstallDat("install.dat");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  tParamList params;
  root->CollectParams(params);
  for (tInstData* p : params) p->SetParamValue(p == root.get() ? std::string(argv[2]) : std::string(argv[1]) + "/src");
  try {
    root->Install();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  SetNotify(nullptr);
  return root->Run.ExitStatus();
}
