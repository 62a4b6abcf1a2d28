// List-mode copy of 2,000 files totalling 200 MB, against `cp -r` of the same tree, and the
// copy's peak memory.
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchUtil.h"
#include "installtree/InstDataCopy.h"
#include "installtree/ReadInstDat.h"

namespace fs = std::filesystem;

int main() {
  const fs::path base = fs::temp_directory_path() / "qxbench-copy";
  fs::remove_all(base);
  const fs::path src = base / "src", target = base / "target", cpTarget = base / "cp";
  const int files = 2000;
  const std::size_t size = 100 * 1024;
  std::string block(size, '\0');
  std::ofstream list(base.string() + ".lst");
  for (int i = 0; i < files; ++i) {
    std::string dir = std::string("dir").append(std::to_string(i % 40));
    fs::create_directories(src / dir);
    for (std::size_t k = 0; k < size; k += 4096) block[k] = char(i + k);
    std::ofstream(src / dir / ("f" + std::to_string(i) + ".bin"), std::ios::binary) << block;
    list << dir << "@" << dir << "/f" << i << ".bin\n";
  }
  list.close();
  std::ofstream(base.string() + ".dat") << "[A]@P@G\n[AA]C@P@Files@200000@|" << base.string() << ".lst@@Source\n";
  auto root = ReadInstallDat(base.string() + ".dat");
  root->SetParamValue(target.string());
  auto* copy = static_cast<tInstDataCopy*>(static_cast<tInstDataParent*>(root->GetChild(0))->GetChild(0));
  copy->SetParamValue(src.string());

  auto ours = [&] { copy->Install(); };
  auto cp = [&] { bench::Shell("cp -r '" + src.string() + "' '" + cpTarget.string() + "'"); };
  auto clean = [&] {
    fs::remove_all(target);
    fs::remove_all(cpTarget);
    fs::create_directories(target);
    bench::Shell("sync");
  };
  bench::tPair r = bench::Alternate(5, ours, cp, clean);
  std::printf("list-mode copy of %d files, %zu MB: %.3f s, cp -r %.3f s, ratio %.2fx (aim: at most 1.3x)\n", files,
              files * size >> 20, r.Ours, r.Reference, r.Ratio());
  clean();
  long rss = bench::PeakRssKiB(ours);
  std::printf("peak RSS of the copy (whole benchmark process, tree already read): %.1f MB (aim: under 20 MB)\n",
              rss / 1024.0);
  fs::remove_all(base);
  fs::remove(base.string() + ".lst");
  fs::remove(base.string() + ".dat");
  return 0;
}
