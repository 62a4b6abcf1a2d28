#include "unrar/Crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Bit by bit, the definition itself.
uint32_t ReferenceCrc(const unsigned char* p, std::size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  while (n--) {
    crc ^= *p++;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

}  // namespace

TEST(Crc32, KnownValues) {
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32("", 0), 0u);
  EXPECT_EQ(Crc32("foooo\r\n", 7), 0xE27F07A9u);
}

TEST(Crc32, EveryLengthAndSplitMatchesTheDefinition) {
  // Lengths around the 16- and 64-byte steps of the fast path, and pieces fed one after
  // another, as the extractor feeds them.
  std::mt19937 rng(7);
  std::vector<unsigned char> data(70000);
  for (auto& c : data) c = static_cast<unsigned char>(rng());
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  for (std::size_t n : {1023u, 1024u, 4097u, 32512u, 65536u, 70000u}) lengths.push_back(n);
  for (std::size_t len : lengths) {
    uint32_t want = ReferenceCrc(data.data(), len);
    EXPECT_EQ(Crc32(data.data(), len), want) << "length " << len;
    std::size_t split = len ? rng() % len : 0;
    uint32_t reg = Crc32Update(0xFFFFFFFFu, data.data(), split);
    EXPECT_EQ(~Crc32Update(reg, data.data() + split, len - split), want) << "length " << len << " split " << split;
  }
}
