// Decoding speed of every RAR 1.5 fixture entry against a plain copy of the same output size;
// whole-process extraction against unar (an archive of 200 copies of a compressed WAV entry,
// each RAR 1.5 fixture and each sample-product archive), with callgrind instruction counts;
// stored extraction of 100 MB against cat; peak memory.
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

constexpr uint32_t kWavSize = 56464;

// An archive holding the fixture's compressed WAV entry `copies` times, its packed data copied
// verbatim (the writer takes the method, sizes and CRC as given).
bool MakeWavArchive(const std::string& fixture, int copies, const std::string& path) {
  rar15test::tBytes bytes;
  rar15test::tRar15Archive archive;
  std::string err;
  if (!rar15test::ReadWholeFile(fixture, bytes) || !rar15test::WalkRar15(bytes, archive, err)) return false;
  for (const auto& e : archive.entries) {
    if (e.name != "BOATMO~1.WAV" || e.unpackedSize != kWavSize) continue;
    tRarArchiveLayout layout;
    for (int i = 0; i < copies; ++i) {
      tRarEntryLayout copy;
      copy.Name = "BOAT" + std::to_string(1000 + i).substr(1) + ".WAV";
      copy.Data.assign(e.packed.begin(), e.packed.end());
      copy.Method = e.method;
      copy.UnpackVersion = e.unpackVersion;
      copy.HostOs = e.hostOs;
      copy.Attributes = e.attributes;
      copy.UnpackedSizeOverride = e.unpackedSize;
      copy.CrcOverride = e.fileCrc;
      layout.Entries.push_back(std::move(copy));
    }
    return WriteRarArchive(path, layout, &err);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: ExtractBench FIXTURE_DIR BIN_DIR\n");
    return 2;
  }
  const std::string fixtures = argv[1], bin = argv[2];
  // One directory per run: several runs (other worktrees) may share the machine.
  const fs::path work = fs::temp_directory_path() / ("qxbench-extract." + std::to_string(::getpid()));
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

  // Whole process, our extraction command against unar on the same archive; unar leaves out
  // the containing folder and overwrites, as ours does.
  const bool haveUnar = bench::Shell("command -v unar >/dev/null 2>&1") == 0;
  const std::string extractCmd = bin + "/tools/rarextract/rarextract";
  auto wholeProcess = [&](const std::string& archive, int runs) {
    return bench::AlternateProcesses(runs, {extractCmd, archive, (work / "o").string()},
                                     {"unar", "-q", "-f", "-D", "-o", (work / "u").string(), archive}, [&] {
                                       fs::remove_all(work / "o");
                                       fs::remove_all(work / "u");
                                     });
  };

  // Decoding real work: the fixture's WAV entry 200 times, copied verbatim into one archive.
  const std::string wavArchive = (work / "wav200.rar").string();
  if (!MakeWavArchive(fixtures + "/rar15-audio-text.rar", 200, wavArchive)) {
    std::printf("decoding real work: skipped, the WAV fixture cannot be read\n");
  } else if (!haveUnar) {
    std::printf("decoding real work against unar: skipped, unar is not installed\n");
  } else {
    const double bytes = 200.0 * kWavSize;
    bench::tProcessPair r = wholeProcess(wavArchive, 7);
    std::printf("decoding the WAV entry 200 times (%.1f MB), whole process: ours %.1f MB/s, unar %.1f MB/s: "
                "%.1fx faster (aim: at least 5x); CPU time %.1fx less\n",
                bytes / 1e6, bytes / r.Wall.Ours / 1e6, bytes / r.Wall.Reference / 1e6, 1 / r.Wall.Ratio(),
                1 / r.Cpu.Ratio());
  }

  // Whole process, each RAR 1.5 fixture and each sample-product archive on its own.
  if (haveUnar) {
    std::vector<std::string> archives;
    for (const char* name : {"rar15-dirs-and-files.rar", "rar15-audio-text.rar", "rar15-comments.rar",
                             "rar15-encrypted-compressed.rar", "rar15-encrypted-stored.rar",
                             "rar15-hostile-flags.rar"})
      archives.push_back(fixtures + "/" + name);
    for (const char* name : {"compiler.rar", "examples.rar", "rtl.rar", "rtlsrc.rar", "upd211.rar"})
      archives.push_back(bin + "/demo/" + name);
    for (const std::string& archive : archives) {
      if (!fs::exists(archive)) {
        std::printf("whole process %-32s skipped, not found\n", fs::path(archive).filename().c_str());
        continue;
      }
      bench::tProcessPair r = wholeProcess(archive, 15);
      std::printf("whole process %-32s ours %5.2f ms, unar %6.2f ms: %5.1fx faster (aim: at least 10x); "
                  "CPU time %5.1fx less\n",
                  fs::path(archive).filename().c_str(), r.Wall.Ours * 1e3, r.Wall.Reference * 1e3,
                  1 / r.Wall.Ratio(), 1 / r.Cpu.Ratio());
    }
  } else {
    std::printf("whole process against unar: skipped, unar is not installed\n");
  }

  // Instruction counts (callgrind), which do not move with the machine's load: decoding the
  // WAV entry 20 times, whole process, per output byte.
  if (fs::exists(wavArchive) && bench::Shell("command -v valgrind >/dev/null 2>&1") == 0) {
    const std::string small = (work / "wav20.rar").string();
    MakeWavArchive(fixtures + "/rar15-audio-text.rar", 20, small);
    const double bytes = 20.0 * kWavSize;
    const double ours = bench::Instructions({extractCmd, small, (work / "o").string()});
    fs::remove_all(work / "o");
    const double theirs =
        haveUnar ? bench::Instructions({"unar", "-q", "-f", "-D", "-o", (work / "u").string(), small}) : 0;
    fs::remove_all(work / "u");
    std::printf("instructions, WAV entry 20 times, whole process: ours %.1f a byte, unar %.1f a byte: %.1fx fewer\n",
                ours / bytes, theirs / bytes, ours > 0 ? theirs / ours : 0);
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
