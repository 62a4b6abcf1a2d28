// libFuzzer target for the RAR 1.5 decoder alone. Not part of the CMake build.
//
// Build and run from the repository root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined \
//     -fno-sanitize-recover=undefined -Isrc tests/fuzz/Rar15DecoderFuzz.cpp \
//     src/unrar/Rar15Decoder.cpp -o /tmp/rar15fuzz
//   mkdir -p /tmp/rar15corpus
//   /tmp/rar15fuzz -max_total_time=300 -max_len=65536 -timeout=10 /tmp/rar15corpus
//
// Input layout:
//   byte 0      bit 0: also decode a second entry that continues the first (solid);
//               bit 1: shift the unpacked size left by 16 (huge sizes);
//               bits 2..7: seed for the read piece sizes
//   bytes 1..4  unpacked size of the first entry, little-endian
//   bytes 5..6  (solid only) length of the first entry's packed data; the second entry
//               gets the rest, with the same unpacked size
//   the rest    packed data
// A seed corpus can be made from real entries: byte 0 = 0x00, the unpacked size, then the
// entry's packed bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "unrar/Rar15Decoder.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "rar15 fuzz: %s\n", what);
  std::abort();
}

class tFuzzIo : public tRar15Io {
 public:
  tFuzzIo(const uint8_t* data, std::size_t size, uint32_t seed, uint64_t unpacked)
      : data_(data), size_(size), rng_(seed * 2654435761u + 1), unpacked_(unpacked) {}

  int32_t ReadPacked(uint8_t* buf, int32_t count) override {
    if (ended_) Fail("read after the end was reported");
    if (count <= 0) Fail("read with no room");
    if (pos_ == size_) {
      ended_ = true;
      return 0;
    }
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // Mostly small pieces, sometimes as much as asked.
    std::size_t n = (rng_ & 7) == 0 ? std::size_t(count) : 1 + (rng_ >> 8) % 97;
    if (n > std::size_t(count)) n = std::size_t(count);
    if (n > size_ - pos_) n = size_ - pos_;
    std::memcpy(buf, data_ + pos_, n);
    pos_ += n;
    return int32_t(n);
  }

  int32_t WriteUnpacked(const uint8_t* buf, int32_t count) override {
    if (count < 1 || count > 65536) Fail("write piece outside 1..65536");
    written_ += uint64_t(count);
    if (written_ > unpacked_) Fail("more output than the unpacked size");
    sink_ ^= buf[0] ^ buf[count - 1];  // touch the data so a bad pointer shows
    return count;
  }

  void DecodeProgress() override { ++progress_; }

  uint64_t written_ = 0;
  uint64_t progress_ = 0;
  uint8_t sink_ = 0;

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  uint32_t rng_;
  uint64_t unpacked_;
  bool ended_ = false;
};

void CheckEntry(int rc, const tFuzzIo& io, uint64_t unpacked, std::size_t packedSize) {
  if (rc != 0 && rc != -1) Fail("result neither 0 nor -1");
  if (rc == 0 && io.written_ != unpacked) Fail("success with the wrong output size");
  // Every step consumes at least one input bit.
  if (io.progress_ * 500 > 8 * uint64_t(packedSize) + 1) Fail("more steps than input bits");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  static tRar15Decoder decoder;  // reused, as across the entries of an archive
  const uint8_t mode = data[0];
  uint64_t unpacked = uint64_t(data[1]) | uint64_t(data[2]) << 8 | uint64_t(data[3]) << 16 |
                      uint64_t(data[4]) << 24;
  if (mode & 2) unpacked <<= 16;
  data += 5;
  size -= 5;

  std::size_t firstLen = size;
  const bool solid = (mode & 1) != 0;
  if (solid) {
    if (size < 2) return 0;
    firstLen = std::size_t(data[0] | data[1] << 8);
    data += 2;
    size -= 2;
    if (firstLen > size) firstLen = size;
  }

  tFuzzIo first(data, firstLen, mode >> 2, unpacked);
  const int rc = decoder.DecodeEntry(first, unpacked, false);
  CheckEntry(rc, first, unpacked, firstLen);

  if (solid) {
    tFuzzIo second(data + firstLen, size - firstLen, mode >> 3, unpacked);
    const int rc2 = decoder.DecodeEntry(second, unpacked, true);
    CheckEntry(rc2, second, unpacked, size - firstLen);
    // A failed entry ends the solid group: nothing more may be decoded.
    if (rc != 0 && unpacked != 0 && (rc2 != -1 || second.written_ != 0))
      Fail("continued a solid group after a failure");
  }
  return 0;
}
