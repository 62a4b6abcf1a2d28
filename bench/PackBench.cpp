// Compression by our RAR 1.5 encoder on this machine's text (licences and manual pages) and
// programs (/usr/bin), and on random bytes: speed (in CPU time, so that other work on the
// machine matters less) and packed size, each against gzip -6 on the same data in the same run. Then a long second opinion: seeded random archives extracted by
// our extractor and by unar.
//   PackBench [ARCHIVES]    ARCHIVES: random archives for the second opinion (default 200)
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "Rar15Encoder.h"
#include "RarWriter.h"
#include "tools/PackTestSupport.h"
#include "unrar/RarExtractor.h"

namespace fs = std::filesystem;

namespace {

constexpr double kMinSpeed = 20.0;  // MB/s
constexpr double kMaxSizeRatio = 1.03;

struct tCorpus {
  std::string Name;
  std::vector<std::string> Files;
  std::size_t Bytes() const {
    std::size_t n = 0;
    for (const auto& f : Files) n += f.size();
    return n;
  }
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Output of a shell command.
std::string Capture(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// Regular files (no links, so nothing twice) of a directory, in name order.
std::vector<fs::path> FilesIn(const char* dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && !it->is_symlink()) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  return files;
}

tCorpus TextCorpus() {
  tCorpus c{"text", {}};
  for (const auto& p : FilesIn("/usr/share/common-licenses")) c.Files.push_back(Slurp(p.string()));
  for (const char* page : {"bash", "ls", "tar", "gzip", "find", "grep", "sed", "cp", "git", "cmake", "perl", "make"}) {
    const std::string path = std::string("/usr/share/man/man1/") + page + ".1.gz";
    if (fs::exists(path)) c.Files.push_back(Capture("gzip -dc '" + path + "'"));
  }
  return c;
}

// Programs in /usr/bin in name order, 64 KiB to 4 MiB each, about 8 MB in all.
tCorpus BinaryCorpus() {
  tCorpus c{"programs", {}};
  std::size_t total = 0;
  for (const auto& p : FilesIn("/usr/bin")) {
    const auto size = fs::file_size(p);
    if (size < 65536 || size > (4u << 20) || total > (8u << 20)) continue;
    std::string data = Slurp(p.string());
    if (data.compare(0, 4, "\x7F" "ELF") != 0) continue;
    total += data.size();
    c.Files.push_back(std::move(data));
  }
  return c;
}

// CPU seconds (user and system) of this process, or of its finished children.
double CpuSeconds(int who) {
  struct rusage ru {};
  ::getrusage(who, &ru);
  return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Like bench::Alternate, but in CPU time: other work on the machine then counts far less.
// Ours runs in this process, the reference in a child.
bench::tPair AlternateCpu(int runs, const std::function<void()>& ours, const std::function<void()>& child) {
  std::vector<double> a, b;
  for (int i = 0; i < runs; ++i) {
    double t = CpuSeconds(RUSAGE_SELF);
    ours();
    a.push_back(CpuSeconds(RUSAGE_SELF) - t);
    t = CpuSeconds(RUSAGE_CHILDREN);
    child();
    b.push_back(CpuSeconds(RUSAGE_CHILDREN) - t);
  }
  return {bench::Median(a), bench::Median(b)};
}

uint64_t Encode(tRar15Encoder& encoder, const std::string& data) {
  std::size_t pos = 0;
  return encoder.EncodeEntry(
      [&](char* buf, std::size_t n) {
        const std::size_t k = std::min(n, data.size() - pos);
        std::memcpy(buf, data.data() + pos, k);
        pos += k;
        return k;
      },
      data.size(), [](const uint8_t*, std::size_t) {});
}

void Measure(const tCorpus& c, const fs::path& work) {
  if (c.Files.empty()) {
    std::printf("%s: no files found\n", c.Name.c_str());
    return;
  }
  const fs::path dir = work / c.Name;
  fs::create_directories(dir);
  std::ofstream whole(dir / "all", std::ios::binary);
  for (std::size_t i = 0; i < c.Files.size(); ++i) {
    std::ofstream(dir / std::to_string(i), std::ios::binary) << c.Files[i];
    whole << c.Files[i];
  }
  whole.close();
  const double mb = c.Bytes() / 1e6;

  // Sizes: each file on its own (a plain archive) and all as one stream (a solid one).
  uint64_t ours = 0, oursSolid = 0, gzip = 0;
  tRar15Encoder single, solid;
  for (std::size_t i = 0; i < c.Files.size(); ++i) {
    single.Reset();
    ours += Encode(single, c.Files[i]);
    oursSolid += Encode(solid, c.Files[i]);
    gzip += Capture("gzip -6 -n -c < '" + (dir / std::to_string(i)).string() + "'").size();
  }
  const uint64_t gzipWhole = Capture("gzip -6 -n -c < '" + (dir / "all").string() + "'").size();
  const double ratio = double(ours) / gzip;
  std::printf("%-8s %6.2f MB in %3zu files: packed %.4f, gzip -6 %.4f, size ratio %.3f (aim: at most %.2f%s); "
              "solid %.4f against gzip -6 of the whole %.4f, ratio %.3f\n",
              c.Name.c_str(), mb, c.Files.size(), double(ours) / c.Bytes(), double(gzip) / c.Bytes(), ratio,
              kMaxSizeRatio, ratio <= kMaxSizeRatio ? "" : ", MISSED", double(oursSolid) / c.Bytes(),
              double(gzipWhole) / c.Bytes(), double(oursSolid) / gzipWhole);

  // Speed: the encoder in memory, file by file, against gzip -6 reading the same bytes from
  // one (cached) file; CPU time of each.
  const bench::tPair t = AlternateCpu(
      5,
      [&] {
        tRar15Encoder encoder;
        for (const std::string& f : c.Files) {
          encoder.Reset();
          Encode(encoder, f);
        }
      },
      [&] { bench::Shell("gzip -6 -c < '" + (dir / "all").string() + "' > /dev/null"); });
  const double speed = mb / t.Ours;
  std::printf("%-8s compression %.1f MB/s, gzip -6 %.1f MB/s (CPU time), time ratio %.2fx (aim: at least %.0f MB/s%s)\n",
              c.Name.c_str(), speed, mb / t.Reference, t.Ratio(), kMinSpeed, speed >= kMinSpeed ? "" : ", MISSED");
}

// Seeded random archives: both extractors must give back every file.
void SecondOpinion(int archives, const fs::path& work) {
  if (bench::Shell("command -v unar >/dev/null 2>&1") != 0) {
    std::printf("second opinion: unar is not installed, skipped\n");
    return;
  }
  int agree = 0;
  uint64_t bytes = 0;
  for (int i = 0; i < archives; ++i) {
    const uint64_t seed = 1000 + uint64_t(i);
    const tRarArchiveLayout layout = packtest::RandomPackedArchive(seed);
    const fs::path dir = work / "second";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string error;
    const std::string archive = (dir / "set.rar").string();
    if (!WriteRarArchive(archive, layout, &error)) {
      std::printf("second opinion: seed %llu: %s\n", (unsigned long long)seed, error.c_str());
      continue;
    }
    bench::Shell("unar -q -f -D -o '" + (dir / "theirs").string() + "' '" + archive + "' >/dev/null 2>&1");
    tRarExtractor extractor(archive);
    const bool oursOk = extractor.Extract((dir / "ours").string() + "/", true) == eOK &&
                        packtest::FilesBelow((dir / "ours").string(), false) == packtest::FilesOf(layout);
    const bool theirsOk = packtest::FilesBelow((dir / "theirs").string(), true) == packtest::FilesOf(layout);
    if (oursOk && theirsOk) ++agree;
    else std::printf("second opinion: seed %llu: ours %s, unar %s\n", (unsigned long long)seed,
                     oursOk ? "right" : "WRONG", theirsOk ? "right" : "WRONG");
    for (const auto& e : layout.Entries) bytes += e.Data.size();
  }
  std::printf("second opinion: %d random archives (%.1f MB; 1-5 files, solid or not, some in volumes): "
              "our extractor and unar both right on %d\n", archives, bytes / 1e6, agree);
}

}  // namespace

int main(int argc, char** argv) {
  const int archives = argc > 1 ? std::atoi(argv[1]) : 200;
  const fs::path work = fs::temp_directory_path() / "qxbench-pack";
  fs::remove_all(work);
  fs::create_directories(work);
  Measure(TextCorpus(), work);
  Measure(BinaryCorpus(), work);
  Measure({"random", {packtest::RandomBytes(4 << 20, 1)}}, work);
  SecondOpinion(archives, work);
  fs::remove_all(work);
  return 0;
}
