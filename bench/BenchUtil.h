#pragma once
// Timing helpers for the benchmarks: every figure is printed as a ratio against a reference
// measured in the same run, alternating the two so that machine noise hits both alike.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace bench {

inline double Seconds(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct tPair {
  double Ours, Reference;
  double Ratio() const { return Ours / Reference; }
};

// Runs ours and the reference `runs` times each, alternately; medians of both.
inline tPair Alternate(int runs, const std::function<void()>& ours, const std::function<void()>& reference,
                       const std::function<void()>& between = [] {}) {
  std::vector<double> a, b;
  for (int i = 0; i < runs; ++i) {
    between();
    a.push_back(Seconds(ours));
    between();
    b.push_back(Seconds(reference));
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

}  // namespace bench
