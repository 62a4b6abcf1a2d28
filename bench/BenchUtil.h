#pragma once
// Timing helpers for the benchmarks: every figure is printed as a ratio against a reference
// measured in the same run, alternating the two so that machine noise hits both alike.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace bench {

inline double Seconds(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// CPU time of the calling thread only: what another program on a shared machine takes
// while `f` waits for its turn is not counted.
inline double ThreadCpuSeconds(const std::function<void()>& f) {
  auto now = [] {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  };
  const double t0 = now();
  f();
  return now() - t0;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct tPair {
  double Ours, Reference;
  double Ratio() const { return Ours / Reference; }
};

// Runs ours and the reference `runs` times each, alternately; medians of both, timed by
// `measure` (wall time unless told otherwise).
inline tPair Alternate(int runs, const std::function<void()>& ours, const std::function<void()>& reference,
                       const std::function<void()>& between = [] {},
                       double (*measure)(const std::function<void()>&) = Seconds) {
  std::vector<double> a, b;
  for (int i = 0; i < runs; ++i) {
    between();
    a.push_back(measure(ours));
    between();
    b.push_back(measure(reference));
  }
  return {Median(a), Median(b)};
}

// Peak resident memory of `f` run in a child process, in KiB.
inline long PeakRssKiB(const std::function<void()>& f) {
  pid_t pid = ::fork();
  if (pid == 0) {
    f();
    std::_Exit(0);
  }
  int status = 0;
  struct rusage ru {};
  ::wait4(pid, &status, 0, &ru);
  return ru.ru_maxrss;
}

inline int Shell(const std::string& cmd) { return std::system(cmd.c_str()); }

struct tProcessTimes {
  double Wall = 0, Cpu = 0;  // seconds; Cpu is user plus system time of the program
};

// Runs a program directly (no shell in between, so only its own start is timed), with its
// output discarded.
inline tProcessTimes RunProcess(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  tProcessTimes t;
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), ::environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return t;
  int status = 0;
  struct rusage ru {};
  if (::wait4(pid, &status, 0, &ru) < 0) return t;
  t.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  t.Cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
  return t;
}

// Two programs run `runs` times each, alternately: medians of wall and of CPU time. CPU
// time moves less when other work shares the machine.
struct tProcessPair {
  tPair Wall, Cpu;
};
inline tProcessPair AlternateProcesses(int runs, const std::vector<std::string>& ours,
                                       const std::vector<std::string>& reference,
                                       const std::function<void()>& between = [] {}) {
  std::vector<double> wa, wb, ca, cb;
  for (int i = 0; i < runs; ++i) {
    between();
    tProcessTimes a = RunProcess(ours);
    between();
    tProcessTimes b = RunProcess(reference);
    wa.push_back(a.Wall), ca.push_back(a.Cpu), wb.push_back(b.Wall), cb.push_back(b.Cpu);
  }
  return {{Median(wa), Median(wb)}, {Median(ca), Median(cb)}};
}

// Instructions a program executes, counted by callgrind (a figure that does not move with
// the machine's load); 0 when valgrind is missing or the count cannot be read.
inline double Instructions(const std::vector<std::string>& args) {
  std::string cmd = "valgrind --tool=callgrind --callgrind-out-file=/dev/null";
  for (const std::string& a : args) cmd += " '" + a + "'";
  cmd += " 2>&1 >/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return 0;
  double count = 0;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    const char* at = std::strstr(line, "Collected : ");
    if (at) count = std::strtod(at + 12, nullptr);
  }
  ::pclose(p);
  return count;
}

}  // namespace bench
