// Reading and pruning a generated install.dat of 10,000 nodes, against a bare getline loop
// over the same file; and selection walks and counting on trees of two sizes (linear time
// shows as a ratio near 2).
#include <fstream>
#include <string>

#include "BenchUtil.h"
#include "installtree/ReadInstDat.h"

namespace {

// Groups of 9 leaves, three levels deep where it fits.
std::string Generate(int nodes) {
  std::string text = "PRODUCT=Orvane v2.1\nBASEUNX=/opt/qx21\nINSTALLHINT=a\nINSTALLHINT=b\n";
  int made = 0;
  for (char a = 'A'; a <= 'Z' && made < nodes; ++a) {
    text += "[" + std::string(1, a) + "]@P@Group " + a + "\n";
    ++made;
    for (char b : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) {
      if (made >= nodes) break;
      std::string g = std::string(1, a) + b;
      text += "[" + g + "]@U@Sub " + g + "\n";
      ++made;
      for (char c = '0'; c <= '9' && made < nodes; ++c, ++made)
        text += "[" + g + c + "]D@" + (c % 3 ? "P" : "M") + "@Directory " + g + c + "@" + std::to_string(c * 7) +
                "@@Bin\\" + g + c + "\n";
    }
  }
  return text;
}

std::string WriteTemp(const std::string& text, const std::string& name) {
  std::string path = "/tmp/" + name;
  std::ofstream(path) << text;
  return path;
}

}  // namespace

int main() {
  std::string path = WriteTemp(Generate(10000), "qxbench-install.dat");
  volatile std::size_t sink = 0;
  std::unique_ptr<tInstDataRoot> tree;
  auto read = [&] { tree = ReadInstallDat(path); };
  auto getlines = [&] {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) sink = sink + line.size();
  };
  bench::tPair r = bench::Alternate(15, read, getlines, [&] { tree.reset(); });
  std::printf("read and prune 10000 nodes: %.2f ms, getline loop %.2f ms, ratio %.2fx (aim: under 5x)\n",
              r.Ours * 1e3, r.Reference * 1e3, r.Ratio());

  auto small = ReadInstallDat(WriteTemp(Generate(10000), "qxbench-small.dat"));
  auto large = ReadInstallDat(WriteTemp(Generate(20000), "qxbench-large.dat"));
  auto walk = [&](tInstDataRoot& root) {
    return [&root, &sink] {
      for (int t : {0, 1, 0, 2}) {
        root.SetInstallType(t);
        sink = sink + root.CountTagged(kVisible) + root.SizeKiB() + root.GetState();
      }
    };
  };
  bench::tPair w = bench::Alternate(15, walk(*large), walk(*small));
  std::printf("selection walks and counting: %d nodes %.2f ms, %d nodes %.2f ms, ratio %.2f (linear: about %.2f)\n",
              large->CountItems(kAllStates), w.Ours * 1e3, small->CountItems(kAllStates), w.Reference * 1e3, w.Ratio(),
              double(large->CountItems(kAllStates)) / small->CountItems(kAllStates));
  return 0;
}
