// libFuzzer target for the archive walk and the decoder together: each input is written as
// an archive and extracted into a scratch directory, which must hold everything written.
//
//   scripts/fuzz-extractor [SECONDS]     (builds with clang and runs from the shared fixtures)
//
// or by hand from the repository root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
//     -Isrc tests/fuzz/RarExtractFuzz.cpp src/unrar/*.cpp src/platform/*.cpp src/strutil/*.cpp -o /tmp/rarxfuzz
//   /tmp/rarxfuzz -max_total_time=60 -timeout=10 CORPUS_DIR
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "unrar/RarExtractor.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Scratch() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "rarxfuzz.XXXXXX").string();
    return fs::path(::mkdtemp(pattern.data()));
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path archive = Scratch() / "in.rar";
  const fs::path out = Scratch() / "out";
  {
    std::FILE* f = std::fopen(archive.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  tRarExtractor extractor(archive.string());
  extractor.Extract(out.string() + "/", true);
  // Nothing may be written beside the destination.
  for (const auto& e : fs::directory_iterator(Scratch())) {
    if (e.path() != archive && e.path() != out) {
      std::fprintf(stderr, "written outside the destination: %s\n", e.path().c_str());
      std::abort();
    }
  }
  std::error_code ec;
  fs::remove_all(out, ec);
  return 0;
}
