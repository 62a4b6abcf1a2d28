// Reading and pruning generated install.dat files of 10,000 and 100,000 nodes, against a
// bare getline loop over the same file, in wall time and in the thread's CPU time; the peak memory of a process that reads 100,000
// nodes; where valgrind is installed, the reader's instructions a node against the getline
// loop's instructions a line; and selection walks and counting on trees of two sizes
// (linear time shows as a ratio near the ratio of the node counts).
//   ReaderBench                       all figures
//   ReaderBench --peak FILE           reads FILE and prints its peak memory in KiB
//   ReaderBench --peak-getline FILE   the same for the getline loop: the process's own footprint
//   ReaderBench --once read|getline FILE   one pass, for the instruction count
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "BenchUtil.h"
#include "installtree/ReadInstDat.h"

namespace {

// Groups of ten actions, below two levels of groups under each top-level group: a group
// line for every eleven lines, as in a product's install.dat.
std::string Generate(int nodes) {
  static const std::string kChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string text = "PRODUCT=Orvane v2.1\nBASEUNX=/opt/qx21\nINSTALLHINT=a\nINSTALLHINT=b\n";
  int made = 0;
  for (char a = 'A'; a <= 'Z' && made < nodes; ++a) {
    text += "[" + std::string(1, a) + "]@P@Group " + a + "\n";
    ++made;
    for (char b : kChars) {
      if (made >= nodes) break;
      std::string g = std::string(1, a) + b;
      text += "[" + g + "]@P@Part " + g + "\n";
      ++made;
      for (char b2 : kChars) {
        if (made >= nodes) break;
        std::string s = g + b2;
        text += "[" + s + "]@U@Sub " + s + "\n";
        ++made;
        for (char c = '0'; c <= '9' && made < nodes; ++c, ++made)
          text += "[" + s + c + "]D@" + (c % 3 ? "P" : "M") + "@Directory " + s + c + "@" + std::to_string(c * 7) +
                  "@@Bin\\" + s + c + "\n";
      }
    }
  }
  return text;
}

std::string WriteTemp(const std::string& text, const std::string& name) {
  std::string path = "/tmp/" + name;
  std::ofstream(path) << text;
  return path;
}

volatile std::size_t gSink = 0;
std::unique_ptr<tInstDataRoot> gTree;

// Named for valgrind's --toggle-collect: only what runs inside is counted.
extern "C" __attribute__((noinline)) void QxReadOnce(const char* path) { gTree = ReadInstallDat(path); }

extern "C" __attribute__((noinline)) void QxGetlineOnce(const char* path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) gSink = gSink + line.size();
}

std::string SelfPath() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

// This process's peak resident memory in KiB (VmHWM: a fresh program's own figure, unlike
// the rusage figure of a child, which keeps the high-water mark of the parent it forked from).
long OwnPeakKiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 6, "VmHWM:") == 0) return std::stol(line.substr(6));
  return -1;
}

// Peak resident memory of a fresh run of this program in `mode` over `path`, in KiB.
long PeakOfFreshProcess(const std::string& mode, const std::string& path) {
  std::string cmd = "'" + SelfPath() + "' " + mode + " '" + path + "'";
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return -1;
  long kib = -1;
  if (std::fscanf(p, "%ld", &kib) != 1) kib = -1;
  ::pclose(p);
  return kib;
}

// Instructions counted by callgrind inside `function` for one pass over `path`; -1 when
// valgrind cannot be run.
long long Instructions(const std::string& function, const std::string& mode, const std::string& path) {
  std::string out = "/tmp/qxbench-callgrind.txt";
  std::string cmd = "valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect=" + function + " '" +
                    SelfPath() + "' --once " + mode + " '" + path + "' >/dev/null 2>" + out;
  if (bench::Shell(cmd) != 0) return -1;
  std::ifstream in(out);
  std::string line;
  long long collected = -1;
  while (std::getline(in, line)) {
    auto at = line.find("Collected :");
    if (at != std::string::npos) collected = std::stoll(line.substr(at + 11));
  }
  std::remove(out.c_str());
  return collected;
}

bool HaveValgrind() { return bench::Shell("valgrind --version >/dev/null 2>&1") == 0; }

void TimeReading(int nodes, double aim) {
  std::string path = WriteTemp(Generate(nodes), "qxbench-install-" + std::to_string(nodes) + ".dat");
  int runs = nodes > 50000 ? 9 : 21;
  auto read = [&] { QxReadOnce(path.c_str()); };
  auto getline = [&] { QxGetlineOnce(path.c_str()); };
  auto release = [&] { gTree.reset(); };
  bench::tPair r = bench::Alternate(runs, read, getline, release);
  // On a shared machine a run that has to wait for the processor shows in wall time, and
  // the longer run is the likelier to wait: the thread's CPU time tells the cost alone.
  bench::tPair cpu = bench::Alternate(runs, read, getline, release, bench::ThreadCpuSeconds);
  gTree.reset();
  std::printf("read and prune %d nodes: %.2f ms, getline loop %.2f ms, ratio %.2fx (aim: at most %.0fx); "
              "in CPU time of the thread: %.2f ms, %.2f ms, ratio %.2fx\n",
              nodes, r.Ours * 1e3, r.Reference * 1e3, r.Ratio(), aim, cpu.Ours * 1e3, cpu.Reference * 1e3,
              cpu.Ratio());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--peak") == 0) {
    QxReadOnce(argv[2]);
    std::printf("%ld\n", OwnPeakKiB());
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--peak-getline") == 0) {
    QxGetlineOnce(argv[2]);
    std::printf("%ld\n", OwnPeakKiB());
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--once") == 0) {
    std::strcmp(argv[2], "read") == 0 ? QxReadOnce(argv[3]) : QxGetlineOnce(argv[3]);
    return 0;
  }

  TimeReading(10000, 4);
  TimeReading(100000, 4);

  std::string large = "/tmp/qxbench-install-100000.dat";  // written by TimeReading
  long peak = PeakOfFreshProcess("--peak", large), bare = PeakOfFreshProcess("--peak-getline", large);
  std::printf("peak memory of a process reading 100000 nodes: %.1f MiB (aim: under 10 MiB); the same process "
              "running the getline loop instead: %.1f MiB\n",
              peak / 1024.0, bare / 1024.0);

  std::string ten = "/tmp/qxbench-install-10000.dat";
  if (HaveValgrind()) {
    long long read = Instructions("QxReadOnce", "read", ten), lines = Instructions("QxGetlineOnce", "getline", ten);
    if (read > 0 && lines > 0)
      std::printf("instructions (callgrind) for 10000 nodes: %.0f a node, getline loop %.0f a line, ratio %.2fx\n",
                  read / 10000.0, lines / 10000.0, double(read) / double(lines));
    else
      std::printf("instructions: valgrind did not run\n");
  } else {
    std::printf("instructions: skipped (valgrind is not installed)\n");
  }

  auto small = ReadInstallDat(WriteTemp(Generate(10000), "qxbench-small.dat"));
  auto big = ReadInstallDat(WriteTemp(Generate(20000), "qxbench-large.dat"));
  auto walk = [&](tInstDataRoot& root) {
    return [&root] {
      for (int t : {0, 1, 0, 2}) {
        root.SetInstallType(t);
        gSink = gSink + std::size_t(root.CountTagged(kVisible) + root.SizeKiB() + root.GetState());
      }
    };
  };
  bench::tPair w = bench::Alternate(15, walk(*big), walk(*small));
  std::printf("selection walks and counting: %d nodes %.2f ms, %d nodes %.2f ms, ratio %.2f (linear: about %.2f)\n",
              big->CountItems(kAllStates), w.Ours * 1e3, small->CountItems(kAllStates), w.Reference * 1e3, w.Ratio(),
              double(big->CountItems(kAllStates)) / small->CountItems(kAllStates));
  return 0;
}
