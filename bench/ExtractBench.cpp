// Decoding speed of every RAR 1.5 fixture entry against a plain copy of the same output size;
// whole-process extraction against unar; stored extraction of 100 MB against cat; peak memory.
//   ExtractBench FIXTURE_DIR BIN_DIR
#include <filesystem>
#include <fstream>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "RarWriter.h"
#include "unrar/RarExtractor.h"

namespace fs = std::filesystem;

namespace {

// Extracts without writing files, timing each entry's decode.
class tTimingExtractor : public tRarExtractor {
 public:
  using tRarExtractor::tRarExtractor;
  std::string MapOutputName(const std::string& path) override { return path; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: ExtractBench FIXTURE_DIR BIN_DIR\n");
    return 2;
  }
  const std::string fixtures = argv[1], bin = argv[2];
  const fs::path work = fs::temp_directory_path() / "qxbench-extract";
  fs::remove_all(work);
  fs::create_directories(work);

  // In-process decoding, per archive (all its entries), against memcpy of the output size.
  for (const std::string name : {"rar15-dirs-and-files.rar", "rar15-audio-text.rar"}) {
    std::string arc = fixtures + "/" + name;
    std::uintmax_t outBytes = 0;
    auto extract = [&] {
      fs::remove_all(work / "x");
      tTimingExtractor x(arc);
      x.Extract((work / "x").string() + "/", true);
    };
    extract();
    for (const auto& e : fs::recursive_directory_iterator(work / "x"))
      if (e.is_regular_file()) outBytes += e.file_size();
    std::vector<char> a(outBytes), b(outBytes);
    auto copy = [&] {
      std::memcpy(b.data(), a.data(), outBytes);
      std::ofstream(work / "copy.bin", std::ios::binary).write(b.data(), std::streamsize(outBytes));
    };
    bench::tPair r = bench::Alternate(21, extract, copy);
    std::printf("%-28s %7.1f MB/s decoded and written (%ju bytes), plain copy and write %7.1f MB/s, ratio %.2fx\n",
                name.c_str(), outBytes / r.Ours / 1e6, outBytes, outBytes / r.Reference / 1e6, r.Ratio());
  }

  // Whole process: our command against unar on the same archives.
  if (bench::Shell("command -v unar >/dev/null 2>&1") == 0) {
    std::string ours = "for a in rar15-dirs-and-files.rar rar15-audio-text.rar rar15-comments.rar; do " + bin +
                       "/tools/rarextract/rarextract " + fixtures + "/$a " + (work / "o").string() + " || true; done";
    std::string theirs = "for a in rar15-dirs-and-files.rar rar15-audio-text.rar rar15-comments.rar; do unar -q -f -o " +
                         (work / "u").string() + " " + fixtures + "/$a >/dev/null 2>&1 || true; done";
    bench::tPair r = bench::Alternate(
        9, [&] { bench::Shell(ours); }, [&] { bench::Shell(theirs); },
        [&] {
          fs::remove_all(work / "o");
          fs::remove_all(work / "u");
        });
    std::printf("whole process, three archives: ours %.1f ms, unar %.1f ms: %.1fx faster (aim: at least 10x)\n",
                r.Ours * 1e3, r.Reference * 1e3, 1 / r.Ratio());
  } else {
    std::printf("whole process against unar: skipped, unar is not installed\n");
  }

  // Stored extraction of a 100 MB archive made by our writer, against cat of the same bytes.
  tRarArchiveSpec spec;
  for (int i = 0; i < 10; ++i) {
    tRarEntrySpec e;
    e.Name = "DATA\\PART" + std::to_string(i) + ".BIN";
    e.Data.assign(10 << 20, char('a' + i));
    spec.Entries.push_back(std::move(e));
  }
  std::string arc = (work / "big.rar").string(), error;
  if (!WriteRarArchive(arc, spec, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  spec.Entries.clear();
  auto extract = [&] {
    tRarExtractor x(arc);
    x.Extract((work / "big").string() + "/", true);
  };
  auto cat = [&] { bench::Shell("cat '" + arc + "' > '" + (work / "cat.bin").string() + "'"); };
  bench::tPair r = bench::Alternate(7, extract, cat, [&] {
    fs::remove_all(work / "big");
    fs::remove(work / "cat.bin");
  });
  std::printf("stored extraction of 100 MB: %.3f s, cat %.3f s, ratio %.2fx (aim: at most 1.5x)\n", r.Ours, r.Reference,
              r.Ratio());
  fs::remove_all(work / "big");
  long rss = bench::PeakRssKiB(extract);
  std::printf("peak RSS of that extraction: %.1f MB (aim: under 20 MB)\n", rss / 1024.0);
  fs::remove_all(work);
  return 0;
}
