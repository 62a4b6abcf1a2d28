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
#include "unrar/Rar15Decoder.h"
#include "unrar/Rar15TestSupport.h"
#include "unrar/RarExtractor.h"

namespace fs = std::filesystem;

namespace {

// Packed data from memory, decoded output into a buffer of the right size.
class tMemoryDecode : public tRar15Io {
 public:
  tMemoryDecode(const std::vector<uint8_t>& packed, std::vector<uint8_t>& out) : Packed(packed), Out(out) {}
  void Rewind() { In = 0, At = 0; }
  int32_t ReadPacked(uint8_t* buf, int32_t count) override {
    std::size_t n = std::min<std::size_t>(std::size_t(count), Packed.size() - In);
    std::memcpy(buf, Packed.data() + In, n);
    In += n;
    return int32_t(n);
  }
  int32_t WriteUnpacked(const uint8_t* buf, int32_t count) override {
    if (At + std::size_t(count) > Out.size()) return -1;
    std::memcpy(Out.data() + At, buf, std::size_t(count));
    At += std::size_t(count);
    return count;
  }
  const std::vector<uint8_t>& Packed;
  std::vector<uint8_t>& Out;
  std::size_t In = 0, At = 0;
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

  // In-process decoding of every compressed RAR 1.5 entry from memory into memory, against a
  // plain copy of the same number of bytes.
  for (const std::string name : {"rar15-dirs-and-files.rar", "rar15-audio-text.rar", "rar15-comments.rar"}) {
    rar15test::tBytes bytes;
    rar15test::tRar15Archive archive;
    std::string err;
    if (!rar15test::ReadWholeFile(fixtures + "/" + name, bytes) || !rar15test::WalkRar15(bytes, archive, err)) {
      std::printf("%s: cannot read (%s)\n", name.c_str(), err.c_str());
      continue;
    }
    for (const auto& e : archive.entries) {
      if (!e.IsDecodable()) continue;
      std::vector<uint8_t> out(e.unpackedSize), src(e.unpackedSize, 1);
      tMemoryDecode io(e.packed, out);
      tRar15Decoder decoder;
      int runs = std::max<int>(5, int(20000000 / std::max<uint32_t>(e.unpackedSize, 1)));
      bench::tPair r = bench::Alternate(
          runs, [&] { io.Rewind(), decoder.DecodeEntry(io, e.unpackedSize, false); },
          [&] { std::memcpy(out.data(), src.data(), out.size()); });
      std::printf("%-28s %-14s %8u bytes: %7.1f MB/s decoded, plain copy %8.1f MB/s, ratio %.0fx\n", name.c_str(),
                  e.name.c_str(), e.unpackedSize, e.unpackedSize / r.Ours / 1e6, e.unpackedSize / r.Reference / 1e6,
                  r.Ratio());
    }
  }

  // Whole process: our command against unar on the same archives.
  if (bench::Shell("command -v unar >/dev/null 2>&1") == 0) {
    std::string ours = "for a in rar15-dirs-and-files.rar rar15-audio-text.rar rar15-comments.rar; do " + bin +
                       "/tools/rarextract/rarextract " + fixtures + "/$a " + (work / "o").string() + " || true; done";
    std::string theirs = "for a in rar15-dirs-and-files.rar rar15-audio-text.rar rar15-comments.rar; do unar -q -f -D -o " +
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
  tRarArchiveLayout layout;
  for (int i = 0; i < 10; ++i) {
    tRarEntryLayout e;
    e.Name = "DATA\\PART" + std::to_string(i) + ".BIN";
    e.Data.assign(10 << 20, char('a' + i));
    layout.Entries.push_back(std::move(e));
  }
  std::string arc = (work / "big.rar").string(), error;
  if (!WriteRarArchive(arc, layout, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  layout.Entries.clear();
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
