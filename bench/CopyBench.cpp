// List-mode copy of 2,000 files of 100 KiB and of 2,000 files of 1 KiB, in 40 directories,
// against `cp -r` of the same tree; and the copy's peak memory.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "BenchUtil.h"
#include "installtree/InstDataCopy.h"
#include "installtree/ReadInstDat.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBase = fs::temp_directory_path() / "qxbench-copy";

// Source tree and list file for `files` files of `size` bytes; answers the copy node of a
// freshly read tree whose installation directory is `target`.
std::unique_ptr<tInstDataRoot> Prepare(int files, std::size_t size, const fs::path& target) {
  fs::remove_all(kBase);
  const fs::path src = kBase / "src";
  std::string block(size, '\0');
  // The list file is named relative to the installer's directory, as install.dat names it.
  std::ofstream list(kBase.string() + ".lst");
  for (int i = 0; i < files; ++i) {
    std::string dir = "dir" + std::to_string(i % 40);
    fs::create_directories(src / dir);
    for (std::size_t k = 0; k < size; k += 512) block[k] = char(i + k);
    std::string name = std::to_string(i);
    name.insert(0, 1, 'f').append(".bin");
    std::ofstream(src / dir / name, std::ios::binary) << block;
    list << dir << "@" << dir << "/" << name << "\n";
  }
  list.close();
  std::ofstream(kBase.string() + ".dat") << "[A]@P@G\n[AA]C@P@Files@200000@|" << kBase.filename().string()
                                         << ".lst@@Source\n";
  auto root = ReadInstallDat(kBase.string() + ".dat");
  root->SetParamValue(target.string());
  auto* copy = static_cast<tInstDataCopy*>(static_cast<tInstDataParent*>(root->GetChild(0))->GetChild(0));
  copy->SetParamValue(src.string());
  return root;
}

tInstDataCopy& CopyNode(tInstDataRoot& root) {
  return *static_cast<tInstDataCopy*>(static_cast<tInstDataParent*>(root.GetChild(0))->GetChild(0));
}

void Measure(int files, std::size_t size, double aim, bool memory) {
  const fs::path src = kBase / "src", target = kBase / "target", cpTarget = kBase / "cp";
  auto root = Prepare(files, size, target);
  tInstDataCopy& copy = CopyNode(*root);
  auto ours = [&] { copy.Install(); };
  auto cp = [&] { bench::Shell("cp -r '" + src.string() + "' '" + cpTarget.string() + "'"); };
  auto clean = [&] {
    fs::remove_all(target);
    fs::remove_all(cpTarget);
    fs::create_directories(target);
    bench::Shell("sync");
  };
  bench::tPair r = bench::Alternate(7, ours, cp, clean);
  double total = double(files) * double(size);
  std::printf("list-mode copy of %d files of %zu KiB (%.1f MB): %.3f s, cp -r %.3f s, ratio %.2fx (aim: at most %.2fx)\n",
              files, size >> 10, total / 1e6, r.Ours, r.Reference, r.Ratio(), aim);
  if (memory) {
    clean();
    long rss = bench::PeakRssKiB(ours);
    std::printf("peak RSS of the copy (whole benchmark process, tree already read): %.1f MB (aim: under 20 MB)\n",
                rss / 1024.0);
  }
  fs::remove_all(kBase);
  fs::remove(kBase.string() + ".lst");
  fs::remove(kBase.string() + ".dat");
}

}  // namespace

int main() {
  // The list file is found relative to the current directory.
  if (::chdir(kBase.parent_path().c_str()) != 0) return 1;
  Measure(2000, 100 * 1024, 1.15, true);
  Measure(2000, 1024, 1.3, false);
  return 0;
}
