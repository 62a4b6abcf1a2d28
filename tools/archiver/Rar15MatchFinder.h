#pragma once
// Input window and match search for the RAR 1.5 encoder: the last 64 KiB of history plus
// read-ahead in one buffer; hash chains on 4-byte prefixes, and the latest position of each
// 3-byte prefix for the nearest 3-byte match. The tables stay small enough for the cache
// (2^15 chain heads, 2^14 3-byte heads, 16-bit links by position modulo 65536). Chaining on
// 4 bytes walks no links that can only give 3, which made the search faster and the output
// smaller than one chain on 3-byte prefixes at the same depth.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Rar15Encoder.h"

struct tRar15Match {
  uint32_t Dist;
  uint32_t Len;
};

class tRar15MatchFinder {
 public:
  static constexpr uint32_t kMaxDist = 65535;
  static constexpr std::size_t kMaxCandidates = 24;

  tRar15MatchFinder();

  // Forgets the history (a fresh start); the next byte appended is position 0 of it.
  void Forget();
  // Makes sure at least `want` bytes lie ahead of the current position, or every byte
  // still owed by `in` (`owed` counts them and goes down as they are read). False when `in`
  // ends before it delivered them all.
  bool Fill(const tRar15Input& in, uint64_t& owed, std::size_t want) {
    return Ahead() >= want || owed == 0 || Refill(in, owed, want);
  }

  const uint8_t* Here() const { return buf_.data() + pos_; }
  std::size_t Ahead() const { return end_ - pos_; }
  void Advance(std::size_t n) { pos_ += n; }

  // Length of the match at `dist` back from `ahead` bytes past the current position, at
  // most maxLen (which must not reach past the data read).
  uint32_t MatchLength(std::size_t ahead, uint32_t dist, uint32_t maxLen) const {
    const uint8_t* a = buf_.data() + pos_ + ahead;
    const uint8_t* b = a - dist;
    uint32_t n = 0;
    while (n < maxLen) {
      uint64_t x, y;
      std::memcpy(&x, a + n, 8);
      std::memcpy(&y, b + n, 8);
      if (x != y) {
        n += uint32_t(__builtin_ctzll(x ^ y) >> 3);
        break;
      }
      n += 8;
    }
    return n < maxLen ? n : maxLen;
  }

  // Chain candidates for the position `ahead` bytes past the current one, each longer than
  // every one before and at least minLen: distances up to maxDist, lengths up to maxLen.
  // Stops at `depth` links or at a match of niceLen. Inserts every earlier position first.
  // Returns how many were stored in out.
  std::size_t Search(std::size_t ahead, uint32_t maxDist, uint32_t maxLen, uint32_t minLen,
                     uint32_t niceLen, int depth, tRar15Match* out);

 private:
  // A head entry: the low 24 bits of (absolute position + 1), and 8 more bits of the hash so
  // that most collisions are told apart without reading the buffer. 0 = none.
  static constexpr uint32_t kPosMask = 0xFFFFFF;
  static uint32_t Load4(const uint8_t* p) {  // little-endian on every host: same output
    uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
  }
  static uint32_t Hash4(uint32_t v) { return v * 2654435761u; }  // index bits 17-31, check 9-16
  static uint32_t Hash3(uint32_t v) {  // of the first three of the four bytes in v
    return (v << 8) * 2246822519u;     // index bits 18-31, check 10-17
  }
  static uint32_t Entry(uint32_t hereMasked, uint32_t check) { return hereMasked | (check & 0xFF) << 24; }
  // Puts every position below index into the tables (those whose four bytes are there).
  void InsertUpTo(std::size_t index) {
    const std::size_t limit = std::min(index, end_ >= 3 ? end_ - 3 : 0);
    for (std::size_t p = inserted_; p < limit; ++p) {
      const uint32_t here = uint32_t(base_ + p + 1) & kPosMask;
      const uint32_t v = Load4(buf_.data() + p), h4 = Hash4(v), h3 = Hash3(v);
      uint32_t& head = heads_[h4 >> 17];
      const uint32_t back = (here - head) & kPosMask;
      links_[(here - 1) & 0xFFFF] = uint16_t(head != 0 && back <= kMaxDist ? back : 0);
      head = Entry(here, h4 >> 9);
      heads3_[h3 >> 18] = Entry(here, h3 >> 10);
    }
    inserted_ = std::max(inserted_, limit);
  }
  bool Refill(const tRar15Input& in, uint64_t& owed, std::size_t want);

  std::vector<uint8_t> buf_;
  std::size_t pos_ = 0, end_ = 0;
  std::size_t inserted_ = 0;  // every index below this one is in the chains
  uint64_t base_ = 0;         // absolute position of buf_[0]
  // The latest insert with each hash (see Entry).
  std::vector<uint32_t> heads_, heads3_;
  std::vector<uint16_t> links_;  // distance to the previous position of the same 4-byte hash
};
