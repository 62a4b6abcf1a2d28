#pragma once
// For tests and benchmarks of the compressing archive writer: inputs from fixed seeds (the
// same bytes on every machine; each kind stands for data a product ships and steers the
// encoder into different items), random archives made of them, and the files an extraction
// left behind.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "RarWriter.h"

namespace packtest {

class tRng {
 public:
  explicit tRng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t n) { return uint32_t(Next() % n); }

 private:
  uint64_t state_;
};

inline std::string RandomBytes(std::size_t size, uint64_t seed) {
  tRng rng(seed);
  std::string s(size, '\0');
  for (char& c : s) c = char(rng.Next() >> 56);
  return s;
}

// Lines of words, some far more common than others, with CRLF line ends.
inline std::string TextLike(std::size_t size, uint64_t seed) {
  static const char* const kWords[] = {
      "the", "of", "and", "to", "a", "in", "is", "that", "for", "it", "as", "with", "be", "on",
      "not", "this", "by", "are", "or", "from", "at", "which", "an", "have", "file", "install",
      "directory", "program", "license", "copy", "software", "source", "version", "option",
      "archive", "window", "compiler", "library", "runtime", "update", "user", "system", "path",
      "configuration", "terms", "conditions", "distribute", "modify", "warranty", "permission",
      "notice", "include", "return", "value", "string", "number", "table", "entry", "header"};
  constexpr std::size_t kCount = sizeof(kWords) / sizeof(kWords[0]);
  tRng rng(seed);
  std::string s;
  std::size_t column = 0;
  while (s.size() < size) {
    // Small indices far more often: a rough Zipf curve.
    const uint32_t r = rng.Below(1000);
    const std::size_t w = std::size_t(r * r) % 997 * kCount / 997 * r / 1000;
    std::string word = kWords[std::min(w, kCount - 1)];
    if (rng.Below(40) == 0) word = std::to_string(rng.Below(10000));
    if (column == 0 && !word.empty()) word[0] = char(word[0] - ('a' <= word[0] && word[0] <= 'z' ? 32 : 0));
    s += word;
    column += word.size();
    if (rng.Below(12) == 0) s += rng.Below(3) ? "," : ".";
    if (column > 60 + rng.Below(15)) {
      s += "\r\n";
      column = 0;
    } else {
      s += ' ';
      ++column;
    }
  }
  s.resize(size);
  return s;
}

// Something like a program file: instruction-shaped byte groups with small immediates,
// tables of little-endian numbers and zero padding.
inline std::string BinaryLike(std::size_t size, uint64_t seed) {
  tRng rng(seed);
  std::string ops[64];
  for (std::string& op : ops) op = RandomBytes(1 + rng.Below(3), rng.Next());
  std::string s;
  while (s.size() < size) {
    const uint32_t kind = rng.Below(20);
    if (kind == 0) {
      s.append(16 + rng.Below(200), '\0');
    } else if (kind == 1) {
      uint32_t v = rng.Below(1 << 20);
      for (uint32_t n = 8 + rng.Below(40); n > 0; --n, v += 4 + rng.Below(12))
        for (int b = 0; b < 4; ++b) s.push_back(char(v >> (8 * b)));
    } else {
      s += ops[std::min(rng.Below(64), rng.Below(64))];
      const uint32_t imm = rng.Below(4);
      if (imm == 1) s.push_back(char(rng.Below(16)));
      if (imm == 2) {
        const uint32_t v = rng.Below(4096);
        for (int b = 0; b < 4; ++b) s.push_back(char(v >> (8 * b)));
      }
    }
  }
  s.resize(size);
  return s;
}

// Runs of one byte, short periodic patterns and random stretches.
inline std::string Runs(std::size_t size, uint64_t seed) {
  tRng rng(seed);
  std::string s;
  while (s.size() < size) {
    const uint32_t kind = rng.Below(3);
    if (kind == 0) {
      s.append(1 + rng.Below(300), char(rng.Below(4) ? 0 : rng.Next()));
    } else if (kind == 1) {
      const std::string period = RandomBytes(2 + rng.Below(7), rng.Next());
      for (uint32_t n = 10 + rng.Below(190); n > 0; --n) s += period;
    } else {
      s += RandomBytes(1 + rng.Below(100), rng.Next());
    }
  }
  s.resize(size);
  return s;
}

// Fixed-size records, each mostly a copy of one of the last four with a byte or two changed:
// the same distance and length again and again, and distances taken up again.
inline std::string Records(std::size_t size, uint64_t seed) {
  constexpr std::size_t kRecord = 48;
  tRng rng(seed);
  std::string s = RandomBytes(4 * kRecord, seed);
  while (s.size() < size) {
    const std::size_t back = rng.Below(3) ? 1 : 1 + rng.Below(4);
    std::string record = s.substr(s.size() - back * kRecord, kRecord);
    if (rng.Below(50) == 0) record = RandomBytes(kRecord, rng.Next());
    record[rng.Below(4) == 0 ? rng.Below(kRecord) : 7] = char(rng.Next());
    s += record;
  }
  s.resize(size);
  return s;
}

// Stretches of every kind above, with copies from 32 to 64 KiB back and short copies inside
// random stretches.
inline std::string Mixed(std::size_t size, uint64_t seed) {
  tRng rng(seed);
  std::string s;
  while (s.size() < size) {
    const std::size_t part = 2000 + rng.Below(28000);
    switch (rng.Below(7)) {
      case 0: s += TextLike(part, rng.Next()); break;
      case 1: s += BinaryLike(part, rng.Next()); break;
      case 2: s += Runs(part, rng.Next()); break;
      case 3: s += Records(part, rng.Next()); break;
      case 4: {
        std::string r = RandomBytes(part, rng.Next());
        for (std::size_t at = 300; at + 8 < r.size(); at += 50 + rng.Below(400)) {
          const std::size_t len = 3 + rng.Below(2), back = 1 + rng.Below(std::min<std::size_t>(at, 8000));
          for (std::size_t k = 0; k < len; ++k) r[at + k] = r[at + k - back];
        }
        s += r;
        break;
      }
      default:
        if (s.size() > 70000) {
          const std::size_t back = 32768 + rng.Below(32000), len = 5 + rng.Below(400);
          s += s.substr(s.size() - back, len);
          s += RandomBytes(20, rng.Next());
        }
        break;
    }
  }
  s.resize(size);
  return s;
}

// An archive of 1-5 compressed files of the kinds above, solid or not, sometimes in volumes.
// A solid archive holds at most one entry without data: unar loses its place in the solid
// stream after a second one (our extractor does not).
inline tRarArchiveLayout RandomPackedArchive(uint64_t seed) {
  tRng rng(seed);
  tRarArchiveLayout layout;
  layout.Solid = rng.Below(2) == 1;
  if (rng.Below(3) == 0) layout.VolumeSize = 3000 + rng.Below(30000);
  bool hasEmpty = false;
  for (uint32_t i = 0, count = 1 + rng.Below(5); i < count; ++i) {
    const std::size_t size = rng.Below(4) == 0 ? rng.Below(30) : rng.Below(60000);
    tRarEntryLayout e;
    switch (rng.Below(6)) {
      case 0: e.Data = TextLike(size, rng.Next()); break;
      case 1: e.Data = BinaryLike(size, rng.Next()); break;
      case 2: e.Data = RandomBytes(size, rng.Next()); break;
      case 3: e.Data = Runs(size, rng.Next()); break;
      case 4: e.Data = Records(size, rng.Next()); break;
      default: e.Data = Mixed(size, rng.Next()); break;
    }
    if (e.Data.empty() && layout.Solid && hasEmpty) e.Data = "x";
    hasEmpty = hasEmpty || e.Data.empty();
    e.Name = std::string(1, char('A' + i)) + ".DAT";
    e.Compress = true;
    layout.Entries.push_back(std::move(e));
  }
  return layout;
}

inline std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Every file below dir by relative path (upper case when asked) with its content.
inline std::map<std::string, std::string> FilesBelow(const std::string& dir, bool upper) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const std::string rel = std::filesystem::relative(it->path(), dir).string();
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    files[upper ? Upper(rel) : rel] = content.str();
  }
  return files;
}

// The files an archive of these entries extracts to, names as our extractor writes them.
inline std::map<std::string, std::string> FilesOf(const tRarArchiveLayout& layout) {
  std::map<std::string, std::string> files;
  for (const tRarEntryLayout& e : layout.Entries) {
    if (e.Directory) continue;
    std::string name = e.Name;
    std::replace(name.begin(), name.end(), '\\', '/');
    files[Upper(name)] = e.Data;
  }
  return files;
}

}  // namespace packtest
