#include "unrar/Rar15Decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "unrar/Crc32.h"
#include "unrar/Rar15TestSupport.h"

namespace {

using namespace rar15test;

std::string PieceName(int32_t piece) {
  if (piece == 0) return "whole";
  if (piece < 0) return "random1to" + std::to_string(-piece);
  return std::to_string(piece) + "byte";
}

std::string Text(const tBytes& b) { return std::string(b.begin(), b.end()); }

// Decodes one entry with a fresh decoder.
int DecodeFresh(uint64_t size, tMemoryIo& io) {
  tRar15Decoder d;
  return d.DecodeEntry(io, size, false);
}

std::string BaseName(const std::string& n) {
  const std::size_t slash = n.find_last_of("/\\");
  return slash == std::string::npos ? n : n.substr(slash + 1);
}

// An entry of a RAR 1.5 fixture by its name without directory (each archive is read once);
// null when the fixtures are missing.
const tRar15Entry* FixtureEntry(const std::string& archive, const std::string& name) {
  static std::map<std::string, tRar15Archive> cache;
  const std::string dir = FixtureRarDir();
  if (dir.empty()) return nullptr;
  auto it = cache.find(archive);
  if (it == cache.end()) {
    tBytes bytes;
    tRar15Archive a;
    std::string err;
    if (!ReadWholeFile(dir + "/" + archive, bytes) || !WalkRar15(bytes, a, err)) return nullptr;
    it = cache.emplace(archive, std::move(a)).first;
  }
  for (const auto& e : it->second.entries)
    if (BaseName(e.name) == name) return &e;
  return nullptr;
}

#define REQUIRE_FIXTURES()                                                               \
  do {                                                                                   \
    if (FixtureRarDir().empty())                                                         \
      GTEST_SKIP() << "RAR fixtures not found under " INSTALLER_FIXTURES_DIR "/rar";      \
  } while (0)

// ---- Worked examples ------------------------------------------------------------------

struct tVector {
  const char* name;
  const char* packedHex;
  uint64_t size;
  uint32_t crc;
  const char* prefixHex;  // expected first bytes
  const char* suffixHex;  // expected last bytes
};

const tVector kVectors[] = {
    {"comment16", "0F 92 E5 07 A3 F5 FE B4 8F 4A 0F 5D ED 15 E1 34 40 00", 16, 0xB2F6D0F2,
     "52 41 52 63 6F 6D 6D 65 6E 74 20 2D 2D 2D 2D 2D", ""},
    {"foooo_lookahead", "13 D3 7A F0 80 08 9C", 7, 0xE27F07A9, "66 6F 6F 6F 6F 0D 0A", ""},
    {"text_long_match",
     "0F B5 F6 7E A7 D7 7A 75 73 D8 41 03 7F 61 71 0C 62 E0 08 0F 73 1D 75 6E 70 A5 70 09 94 36"
     "4C 06 64 84 1C A0 FB 22 16 04 11 F6 CC",
     64, 0xC11098D0,
     // "using System;\r\nusing System.Collections.Generic;\r\nusing System.I"
     "75 73 69 6E 67 20 53 79 73 74 65 6D 3B 0D 0A 75 73 69 6E 67 20 53 79 73 74 65 6D 2E 43 6F"
     "6C 6C 65 63 74 69 6F 6E 73 2E 47 65 6E 65 72 69 63 3B 0D 0A 75 73 69 6E 67 20 53 79 73 74"
     "65 6D 2E 49",
     ""},
    {"wav_near_repeat_raw",
     "0F 92 ED EA 17 C3 FE DC E8 E0 F2 F1 94 32 16 37 17 EA EC 8D 8A 86 52 86 3C 3B 71 21 68 F2"
     "46 B0 03 92 E3 CF 4F A5 E7 D4 42 CC 8B 34 28 90 44 31 F4 B1 FA CC 08 0A C0 41 B9 7E A1 53"
     "C0 3B 5A 0F 48 98 B9 DC C0 F4 AC 80 40 EA 10 00 70 1D 80 D6 0D C0 07 10 28 07 70 39 C1 18"
     "74 07 20 4D 00 02 60 0F 20 79 43 C2 0F ED C2 8B 33 41 DE 00 46 0F 3A 0F 34 01 F3 11 C0 F3"
     "20 98 1A BC 92 6A AD B8",
     152, 0x4A19EEAA, "52 49 46 46 88 DC 00 00 57 41 56 45 66 6D 74 20",
     "45 00 36 00 36 00 37 00 2E 00"},
};

void PrintTo(const tVector& v, std::ostream* os) { *os << v.name; }

class Rar15VectorTest : public ::testing::TestWithParam<std::tuple<tVector, int32_t>> {};

TEST_P(Rar15VectorTest, DecodesToExpectedBytes) {
  const auto& [v, piece] = GetParam();
  const tBytes packed = FromHex(v.packedHex);
  tMemoryIo io(packed, piece, 7);
  const int rc = DecodeFresh(v.size, io);
  SCOPED_TRACE(std::string(v.name) + " packed " + Hex(packed.data(), packed.size()) +
               " pieces " + PieceName(piece));
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(io.out.size(), v.size) << "output " << Hex(io.out.data(), io.out.size());
  EXPECT_EQ(io.Crc(), v.crc) << "output " << Hex(io.out.data(), io.out.size());
  const tBytes prefix = FromHex(v.prefixHex), suffix = FromHex(v.suffixHex);
  EXPECT_EQ(Hex(io.out.data(), prefix.size(), 999), Hex(prefix.data(), prefix.size(), 999));
  EXPECT_EQ(Hex(io.out.data() + io.out.size() - suffix.size(), suffix.size(), 999),
            Hex(suffix.data(), suffix.size(), 999));
  EXPECT_EQ(io.readsAfterEnd, 0);
}

// Every vector uses bits of its last byte, so without it the decoder runs out of input.
TEST_P(Rar15VectorTest, FailsWithoutTheLastByte) {
  const auto& [v, piece] = GetParam();
  tBytes packed = FromHex(v.packedHex);
  packed.pop_back();
  tMemoryIo io(packed, piece, 7);
  EXPECT_EQ(DecodeFresh(v.size, io), -1)
      << v.name << " packed " << Hex(packed.data(), packed.size()) << " pieces "
      << PieceName(piece) << " wrote " << io.written;
  EXPECT_LE(io.written, v.size);
}

// Bytes after the end of the entry's stream are never looked at as codes.
TEST_P(Rar15VectorTest, IgnoresDataAfterTheLastByteProduced) {
  const auto& [v, piece] = GetParam();
  tBytes packed = FromHex(v.packedHex);
  packed.insert(packed.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x13});
  tMemoryIo io(packed, piece, 7);
  ASSERT_EQ(DecodeFresh(v.size, io), 0) << v.name << " pieces " << PieceName(piece);
  EXPECT_EQ(io.Crc(), v.crc) << v.name << " pieces " << PieceName(piece);
}

INSTANTIATE_TEST_SUITE_P(
    Rar15Vectors, Rar15VectorTest,
    ::testing::Combine(::testing::ValuesIn(kVectors), ::testing::Values(0, 1, 2, 3, 5, -4)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             PieceName(std::get<1>(info.param));
    });

// ---- Crafted streams ------------------------------------------------------------------
// Hand-built bitstreams for the rules on odd values that real archives never exercise.
// Codes are built here from the per-length code counts, independently of the decoder.

class tCanonCode {
 public:
  explicit tCanonCode(const std::array<uint16_t, 13>& counts) {
    uint32_t code = 0;
    for (uint32_t n = 1; n <= 12; ++n) {
      for (uint32_t k = 0; k < counts[n]; ++k) codes_.push_back({code++, n});
      code <<= 1;
    }
  }
  std::pair<uint32_t, uint32_t> operator[](uint32_t sym) const { return codes_.at(sym); }

 private:
  std::vector<std::pair<uint32_t, uint32_t>> codes_;  // (code, length) by symbol
};

const tCanonCode kH0Code({0, 0, 0, 0, 8, 8, 8, 9, 0, 0, 0, 0, 224});
const tCanonCode kH1Code({0, 0, 0, 0, 0, 4, 40, 16, 16, 4, 0, 47, 130});
const tCanonCode kH2Code({0, 0, 0, 0, 0, 2, 5, 46, 64, 116, 24, 0, 0});
const tCanonCode kH3Code({0, 0, 0, 0, 0, 0, 2, 14, 202, 33, 6, 0, 0});
const tCanonCode kH4Code({0, 0, 0, 0, 0, 0, 0, 0, 255, 2, 0, 0, 0});
const tCanonCode kL1Code({0, 0, 2, 1, 2, 2, 4, 5, 4, 4, 8, 0, 224});

class tStreamWriter {
 public:
  tStreamWriter& Bits(uint32_t value, uint32_t n) {
    for (uint32_t i = n; i-- > 0;) {
      if (bits_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= uint8_t(0x80 >> (bits_ % 8));
      ++bits_;
    }
    return *this;
  }
  tStreamWriter& Bits(const char* s) {
    for (; *s; ++s) Bits(*s == '1', 1);
    return *this;
  }
  tStreamWriter& Code(const tCanonCode& c, uint32_t sym) {
    const auto [code, len] = c[sym];
    return Bits(code, len);
  }
  tStreamWriter& Repeat(int n, const std::function<void(tStreamWriter&)>& f) {
    for (int i = 0; i < n; ++i) f(*this);
    return *this;
  }
  tBytes Bytes() const { return bytes_; }  // the last byte padded with zero bits

 private:
  tBytes bytes_;
  uint32_t bits_ = 0;
};

struct tCraftedCase {
  const char* name;
  tBytes packed;
  uint64_t size;
  int rc;
  std::string out;  // expected output when rc is 0
};

// In the fresh state, position p of the flag table holds the flag byte (256 - p) & 0xFF,
// literal place p is byte p, and literals use H1. Flag bits: 1 literal, 01 long match, 00
// short match while the weights are equal or favour literals.
std::vector<tCraftedCase> CraftedCases() {
  auto lit = [](uint32_t place) { return [place](tStreamWriter& w) { w.Code(kH1Code, place); }; };
  // A long match with raw length 0 (length 11 for distances up to 256) and high part 0.
  auto longMatch = [](const tCanonCode& placeCode, uint32_t place, uint32_t low7) {
    return [&placeCode, place, low7](tStreamWriter& w) {
      w.Bits("1").Code(placeCode, place).Bits(low7, 7);
    };
  };
  std::vector<tCraftedCase> c;
  c.push_back({"flag byte at position 256 fails", tStreamWriter().Code(kH2Code, 256).Bytes(), 1,
               -1, ""});
  c.push_back({"literal place 256 is place 0",
               tStreamWriter().Code(kH2Code, 1).Code(kH1Code, 256).Bytes(), 1, 0,
               std::string(1, '\0')});
  // Flag byte 0x20: 00 short (selector 9 = 1100 repeats nothing), then 1 literal.
  c.push_back({"repeat before any match outputs nothing",
               tStreamWriter().Code(kH2Code, 224).Bits("1100").Code(kH1Code, 65).Bytes(), 1, 0,
               "A"});
  // Flag byte 0x02: two selector-9 repeats, then a short match that starts with the repeat
  // bit (1: repeat again), then a literal.
  c.push_back({"repeat bit before any match outputs nothing",
               tStreamWriter().Code(kH2Code, 254).Bits("1100").Bits("1100").Bits("1")
                   .Code(kH1Code, 65).Bytes(),
               1, 0, "A"});
  // Flag byte 0x00: short match, selector 10 (1000) reuses a ring entry never pushed.
  c.push_back({"ring distance never pushed fails",
               tStreamWriter().Code(kH2Code, 0).Bits("1000").Code(kL1Code, 0).Bytes(), 4, -1,
               ""});
  // Flag byte 0x80: literal, then a near match (selector 0) of length 2 at distance 1.
  for (uint32_t nearPlace : {0u, 256u}) {
    const tBytes b = tStreamWriter().Code(kH2Code, 128).Code(kH1Code, 65).Bits("0")
                         .Code(kH2Code, nearPlace).Bytes();
    c.push_back({nearPlace == 0 ? "near match" : "near place 256 is place 0", b, 3, 0, "AAA"});
    if (nearPlace == 0) c.push_back({"match longer than the entry fails", b, 2, -1, ""});
  }
  // Flag byte 0xA0: literal, then 01 = long match (literal weight now higher).
  for (uint32_t low : {1u, 0u, 2u}) {
    c.push_back({low == 1 ? "long match at distance 1"
                 : low == 0 ? "long match at distance 0 fails"
                            : "long match beyond the history fails",
                 tStreamWriter().Code(kH2Code, 96).Code(kH1Code, 65)
                     .Repeat(1, longMatch(kH0Code, 0, low)).Bytes(),
                 12, low == 1 ? 0 : -1, std::string(12, 'A')});
  }
  // 24 literals (three flag bytes 0xFF) switch raw mode on; then raw values: 257 -> place
  // 255 is 0xFF, 1 -> place 0, and an escape 0 followed by 0 1 makes a match of length 4.
  for (uint32_t rawLow : {1u, 0u}) {
    tStreamWriter w;
    for (uint32_t flagPos : {1u, 0u, 0u}) w.Code(kH2Code, flagPos).Repeat(8, lit(0));
    w.Code(kH1Code, 256).Code(kH1Code, 1);
    w.Code(kH1Code, 0).Bits("01").Code(kH2Code, 0).Bits(rawLow, 5);
    std::string out(24, '\0');
    out += '\xFF';
    out += std::string(5, '\0');
    c.push_back({rawLow == 1 ? "raw mode literal 256 is place 255, raw match"
                             : "raw mode match at distance 0 fails",
                 w.Bytes(), 30, rawLow == 1 ? 0 : -1, out});
  }
  // Long-distance place 256 counts as 256 in lzAvg: eight of them lift it over 0x6FF, so
  // the ninth place is read with H1. Flag bytes 0xAF (1 01 01 111) and 0xFF.
  {
    tStreamWriter w;
    w.Code(kH2Code, 81).Code(kH1Code, 65).Repeat(5, longMatch(kH0Code, 256, 1));
    w.Code(kH2Code, 1).Repeat(3, longMatch(kH0Code, 256, 1)).Repeat(1, longMatch(kH1Code, 0, 1));
    c.push_back({"long place 256 feeds lzAvg unmasked", w.Bytes(), 100, 0, std::string(100, 'A')});
  }
  return c;
}

TEST(Rar15Crafted, OddValuesFollowTheRules) {
  for (const auto& c : CraftedCases()) {
    for (int32_t piece : {0, 1}) {
      tMemoryIo io(c.packed, piece);
      tRar15Decoder d;
      const int rc = d.DecodeEntry(io, c.size, false);
      const std::string what = std::string(c.name) + ": stream " +
                               Hex(c.packed.data(), c.packed.size(), 64) + " size " +
                               std::to_string(c.size) + " pieces " + PieceName(piece);
      EXPECT_EQ(rc, c.rc) << what << " output " << Hex(io.out.data(), io.out.size());
      if (c.rc == 0) {
        EXPECT_EQ(Text(io.out), c.out) << what;
      }
      EXPECT_LE(io.written, c.size) << what;
    }
  }
}

// Output far longer than the window, in two solid entries: literals, then raw-mode matches
// of length 3 or 4 from up to 8223 bytes back. The expected output follows from the
// distances alone, so every match that reaches back across a move of the window, or into
// the previous entry, is checked against plain copying.
class tLongOutput {
 public:
  // Literals at fresh table places (each gives its own byte), flag bytes 0xFF, until raw
  // mode starts; then `matches` raw-mode matches at pseudo-random distances.
  void Entry(const std::vector<uint32_t>& flagPlaces, uint32_t firstPlace, int matches, uint32_t seed) {
    tStreamWriter w;
    const uint64_t start = out_.size();
    uint32_t place = firstPlace;
    for (uint32_t flagPlace : flagPlaces) {
      w.Code(kH2Code, flagPlace);
      for (int i = 0; i < 8; ++i, --place) {
        w.Code(LiteralCode(), place);
        out_.push_back(uint8_t(place));
        litAvg_ += place;
        litAvg_ -= litAvg_ >> 8;
      }
    }
    std::mt19937 rng(seed);
    for (int i = 0; i < matches; ++i) {
      const uint32_t dist = 1 + uint32_t(rng() % std::min<uint64_t>(out_.size(), 8223));
      const uint32_t len = 3 + (rng() & 1);
      w.Code(LiteralCode(), 0).Bits("0").Bits(len == 4, 1).Code(kH2Code, dist >> 5).Bits(dist & 31, 5);
      for (uint32_t k = 0; k < len; ++k) out_.push_back(out_[out_.size() - dist]);
    }
    packed_.push_back(w.Bytes());
    sizes_.push_back(out_.size() - start);
  }

  const tCanonCode& LiteralCode() const {
    if (litAvg_ > 0x75FF) return kH4Code;
    if (litAvg_ > 0x5DFF) return kH3Code;
    if (litAvg_ > 0x35FF) return kH2Code;
    if (litAvg_ > 0x0DFF) return kH1Code;
    return kH0Code;
  }

  std::vector<tBytes> packed_;
  std::vector<uint64_t> sizes_;
  tBytes out_;

 private:
  uint32_t litAvg_ = 0x3500;
};

TEST(Rar15LongOutput, MatchesReachBackAcrossWindowMovesAndEntries) {
  tLongOutput stream;
  // 24 literals switch raw mode on (bytes 0xFF down to 0xE8); 90,000 matches make about
  // 315 KB. The second entry starts with the flag byte 0xFF at table position 0 now, and
  // its eighth literal (bytes 100 down to 93) switches raw mode on again.
  stream.Entry({1, 0, 0}, 255, 90000, 1);
  stream.Entry({0}, 100, 3000, 2);
  for (int32_t piece : {0, 7}) {
    tRar15Decoder d;
    tBytes out;
    for (std::size_t e = 0; e < stream.packed_.size(); ++e) {
      tMemoryIo io(stream.packed_[e], piece);
      ASSERT_EQ(d.DecodeEntry(io, stream.sizes_[e], e > 0), 0) << "entry " << e << " pieces " << PieceName(piece);
      EXPECT_EQ(io.badWritePieces, 0) << "entry " << e;
      out.insert(out.end(), io.out.begin(), io.out.end());
    }
    ASSERT_EQ(out.size(), stream.out_.size()) << PieceName(piece);
    std::size_t firstDiff = 0;
    while (firstDiff < out.size() && out[firstDiff] == stream.out_[firstDiff]) ++firstDiff;
    EXPECT_EQ(firstDiff, out.size()) << "first wrong byte at " << firstDiff << ", pieces " << PieceName(piece);
  }
}

// ---- Real archives --------------------------------------------------------------------

struct tKnownEntry {
  const char* archive;
  const char* name;  // without directory
  uint32_t size;
  uint32_t crc;
  const char* sha256;
};

const tKnownEntry kKnownEntries[] = {
    {"rar15-dirs-and-files.rar", "TEST.EXE", 45056, 0xCFB109C8,
     "8557928804f57ecc340b3bb38b095a3607474ec8deb0076f316fcfe02b562106"},
    {"rar15-dirs-and-files.rar", "TEST.JPG", 40372, 0x088814E3,
     "b251c7501fb0f55dd4a92feabe0a6f5733bc40a02679498155fae9b30138fc53"},
    {"rar15-dirs-and-files.rar", "TECT.TXT", 15498, 0x9BD160FA,
     "4d581d93d369f6e1c9b295ff38d82dabd577f927dfaf0c35818c015c85e322d9"},
    {"rar15-audio-text.rar", "BOATMO~1.WAV", 56464, 0x82D2ED89,
     "0aeeb3c12f01d7089ca83eb321d5a54673ba0e6011231f5bc1fa10102ea3d797"},
    {"rar15-audio-text.rar", "LICENSE.TXT", 107, 0x8EAF20C4,
     "ad43c21d4e68b2dcd345bf2dfe6f40082d1a54f8ba9e61b629ad5adcefa01ff1"},
    {"rar15-comments.rar", "FILE1.TXT", 7, 0xE27F07A9,
     "d7bca5c38fa696e969cf7335ede13e715dddc0c9dc618a1743463f3f84f145b8"},
};

class Rar15ArchiveTest : public ::testing::TestWithParam<std::tuple<const char*, int32_t>> {};

// Decodes every compressed entry of an archive in order with one decoder, as the extractor
// does, and checks each against the header CRC and the known hashes.
TEST_P(Rar15ArchiveTest, EveryEntryMatchesItsCrcAndHash) {
  REQUIRE_FIXTURES();
  const auto& [archive, piece] = GetParam();
  tBytes bytes;
  ASSERT_TRUE(ReadWholeFile(FixtureRarDir() + "/" + archive, bytes)) << archive;
  tRar15Archive a;
  std::string err;
  ASSERT_TRUE(WalkRar15(bytes, a, err)) << archive << ": " << err;

  tRar15Decoder decoder;
  bool started = false;
  int decoded = 0;
  for (const auto& e : a.entries) {
    if (!e.IsDecodable()) continue;
    SCOPED_TRACE(std::string(archive) + " " + e.name + " pieces " + PieceName(piece));
    tMemoryIo io(e.packed, piece, uint32_t(e.packedSize));
    const int rc = decoder.DecodeEntry(io, e.unpackedSize, a.Solid() && started);
    started = true;
    ASSERT_EQ(rc, 0) << "wrote " << io.written << " of " << e.unpackedSize;
    ASSERT_EQ(io.written, e.unpackedSize);
    EXPECT_EQ(io.Crc(), e.fileCrc);
    EXPECT_EQ(io.badWritePieces, 0);
    EXPECT_EQ(io.readsAfterEnd, 0);

    const tKnownEntry* known = nullptr;
    for (const auto& k : kKnownEntries)
      if (archive == std::string(k.archive) && BaseName(e.name) == k.name) known = &k;
    ASSERT_NE(known, nullptr) << "compressed entry missing from the table of known entries";
    EXPECT_EQ(io.written, known->size);
    EXPECT_EQ(io.Crc(), known->crc);
    EXPECT_EQ(Sha256Hex(io.out), known->sha256);
    ++decoded;
  }
  int expected = 0;
  for (const auto& k : kKnownEntries) expected += archive == std::string(k.archive);
  EXPECT_EQ(decoded, expected) << archive;
}

INSTANTIATE_TEST_SUITE_P(
    Rar15Fixtures, Rar15ArchiveTest,
    ::testing::Combine(::testing::Values("rar15-dirs-and-files.rar", "rar15-audio-text.rar",
                                         "rar15-comments.rar"),
                       ::testing::Values(0, 1, 7, 4096, -300)),
    [](const auto& info) {
      std::string n = std::get<0>(info.param);
      for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return n + "_" + PieceName(std::get<1>(info.param));
    });

// Compressed comments embedded in headers use the same bitstream, each from a fresh state.
TEST(Rar15Fixtures, EmbeddedCompressedCommentsMatchTheirCrc) {
  REQUIRE_FIXTURES();
  int decoded = 0;
  for (const char* archive : {"rar15-comments.rar", "rar15-dirs-and-files.rar",
                              "rar15-audio-text.rar"}) {
    tBytes bytes;
    tRar15Archive a;
    std::string err;
    ASSERT_TRUE(ReadWholeFile(FixtureRarDir() + "/" + archive, bytes));
    ASSERT_TRUE(WalkRar15(bytes, a, err)) << archive << ": " << err;
    for (const auto& c : a.comments) {
      if (c.unpackVersion != 15 || c.method < 0x31 || c.method > 0x35) continue;
      tMemoryIo io(c.data);
      ASSERT_EQ(DecodeFresh(c.unpackedSize, io), 0)
          << archive << " comment " << Hex(c.data.data(), c.data.size());
      EXPECT_EQ(io.Crc() & 0xFFFF, c.crc) << archive << " comment \"" << Text(io.out) << "\"";
      ++decoded;
    }
  }
  EXPECT_EQ(decoded, 1);  // the archive comment of rar15-comments.rar
}

// FILE1.TXT: 7 packed bytes for 7 output bytes; the last code is peeked past the end.
TEST(Rar15Fixtures, SevenBytesForSevenWithLookaheadPastTheEnd) {
  REQUIRE_FIXTURES();
  const tRar15Entry* e = FixtureEntry("rar15-comments.rar", "FILE1.TXT");
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->packed.size(), 7u);
  for (int32_t piece : {0, 1, 6}) {
    tMemoryIo io(e->packed, piece);
    ASSERT_EQ(DecodeFresh(7, io), 0) << "pieces " << PieceName(piece);
    EXPECT_EQ(Text(io.out), "foooo\r\n") << "pieces " << PieceName(piece);
  }
}

// Checkpoints of the WAV entry: 31944 steps give 63 progress calls, and the stream uses
// all but the last bit of its last byte.
TEST(Rar15Fixtures, WavProgressCallsAndFullUseOfInput) {
  REQUIRE_FIXTURES();
  const tRar15Entry* e = FixtureEntry("rar15-audio-text.rar", "BOATMO~1.WAV");
  ASSERT_NE(e, nullptr);
  tMemoryIo io(e->packed);
  ASSERT_EQ(DecodeFresh(e->unpackedSize, io), 0);
  EXPECT_EQ(io.progressCalls, 31944 / 500);
  EXPECT_GE(io.writeCalls, 2) << "output should come in large pieces, not at the end only";
  EXPECT_LE(io.writeCalls, 4) << "output should come in large pieces";

  tBytes shorter(e->packed.begin(), e->packed.end() - 1);
  tMemoryIo io2(shorter);
  EXPECT_EQ(DecodeFresh(e->unpackedSize, io2), -1);
}

// The WAV's first two packed bytes are damaged so that the first flag byte decodes to a
// table position that does not exist.
TEST(Rar15Fixtures, HostileFlagsFailCleanlyAndLeaveTheNextEntryIntact) {
  REQUIRE_FIXTURES();
  tBytes bytes;
  tRar15Archive a;
  std::string err;
  ASSERT_TRUE(ReadWholeFile(FixtureRarDir() + "/rar15-hostile-flags.rar", bytes));
  ASSERT_TRUE(WalkRar15(bytes, a, err)) << err;
  ASSERT_EQ(a.entries.size(), 2u);
  ASSERT_FALSE(a.Solid());
  tRar15Decoder decoder;
  for (int32_t piece : {0, 1, -50}) {
    tMemoryIo wav(a.entries[0].packed, piece);
    const int rc = decoder.DecodeEntry(wav, a.entries[0].unpackedSize, false);
    EXPECT_TRUE(rc == -1 || wav.Crc() != a.entries[0].fileCrc)
        << "damaged WAV gave rc " << rc << " and a matching CRC";
    EXPECT_LE(wav.written, a.entries[0].unpackedSize);

    tMemoryIo lic(a.entries[1].packed, piece);
    ASSERT_EQ(decoder.DecodeEntry(lic, a.entries[1].unpackedSize, false), 0);
    EXPECT_EQ(lic.Crc(), a.entries[1].fileCrc);
    EXPECT_EQ(Sha256Hex(lic.out), "ad43c21d4e68b2dcd345bf2dfe6f40082d1a54f8ba9e61b629ad5adcefa01ff1");
  }
}

// ---- Solid chain and split volumes (RAR 1.4 container, same bitstream) ---------------

TEST(Rar15Checksum16, MatchesKnownValues) {
  // Guards the helper that the solid-chain tests rely on.
  const tBytes abc = {'a', 'b', 'c'};
  const tBytes ff12(12, 0xFF);
  tBytes ff16(16, 0xFF);
  ff16.push_back(0x01);
  EXPECT_EQ(Checksum16(0, nullptr, 0), 0x0000);
  EXPECT_EQ(Checksum16(0, abc.data(), abc.size()), 0x0556);
  EXPECT_EQ(Checksum16(0, ff12.data(), ff12.size()), 0xDE21);
  EXPECT_EQ(Checksum16(0, ff16.data(), ff16.size()), 0x0000);
}

struct tSolidExpect {
  const char* name;
  uint32_t size;
  uint16_t checksum;
  const char* sha256;
};

const tSolidExpect kSolidChain[] = {
    {"BIG.TXT", 79404, 0x2BA5, "26eea139ab8117eed88aa434760f5d9bc93e7d9f07de774442e2005880eb1a99"},
    {"SECOND.TXT", 1720, 0x7EF2, "865961ac8bce35f5d514086c45bcddefa5e4cdcee4a19b8441e605d21e1d211d"},
    {"THIRD.TXT", 12, 0xB11D, "9860a4c20e692b8e23aa233227de5b7cb3fed718fbe6bae4172eccc14514df4e"},
};

class Rar15SolidTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_FIXTURES();
    tBytes bytes;
    std::string err;
    ASSERT_TRUE(ReadWholeFile(FixtureRarDir() + "/rar14-format.rar", bytes));
    ASSERT_TRUE(WalkRar14(bytes, archive_, err)) << err;
    ASSERT_TRUE(archive_.Solid());
    ASSERT_EQ(archive_.entries.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      ASSERT_EQ(archive_.entries[i].name, kSolidChain[i].name);
      ASSERT_EQ(archive_.entries[i].unpackedSize, kSolidChain[i].size);
      ASSERT_EQ(archive_.entries[i].checksum, kSolidChain[i].checksum);
      ASSERT_EQ(archive_.entries[i].flags, 0) << "no per-file solid bit in this archive";
    }
  }

  // Decodes entry i and reports anything unexpected; expectOk selects the expected outcome.
  void DecodeAndCheck(tRar15Decoder& d, std::size_t i, bool continueSolid, int32_t piece,
                      bool expectOk, uint32_t seed = 3) {
    const tRar14Entry& e = archive_.entries[i];
    tMemoryIo io(e.packed, piece, seed);
    const int rc = d.DecodeEntry(io, e.unpackedSize, continueSolid);
    std::ostringstream what;
    what << e.name << " continueSolid=" << continueSolid << " pieces " << PieceName(piece)
         << ": rc " << rc << ", " << io.written << " of " << e.unpackedSize << " bytes, checksum "
         << std::hex << io.checksum << " expected " << e.checksum;
    if (expectOk) {
      ASSERT_EQ(rc, 0) << what.str();
      ASSERT_EQ(io.written, e.unpackedSize) << what.str();
      EXPECT_EQ(io.checksum, e.checksum) << what.str();
      EXPECT_EQ(Sha256Hex(io.out), kSolidChain[i].sha256) << what.str();
    } else {
      EXPECT_EQ(rc, -1) << what.str();
      EXPECT_LE(io.written, e.unpackedSize) << what.str();
    }
  }

  tRar14Archive archive_;
};

TEST_F(Rar15SolidTest, ChainDecodesWhateverThePieceSizes) {
  for (int32_t piece : {0, 1, 7, 4096, -97, -5000}) {
    tRar15Decoder d;
    for (std::size_t i = 0; i < 3; ++i) DecodeAndCheck(d, i, i > 0, piece, true);
  }
}

TEST_F(Rar15SolidTest, LaterEntriesNeedTheSolidState) {
  tRar15Decoder reused;
  for (std::size_t i = 0; i < 3; ++i) {
    tRar15Decoder fresh;
    DecodeAndCheck(fresh, i, false, 0, i == 0);
    DecodeAndCheck(reused, i, false, 0, i == 0);
  }
}

TEST_F(Rar15SolidTest, SkippingAnEntryBreaksTheChain) {
  tRar15Decoder d;
  DecodeAndCheck(d, 0, false, 0, true);
  DecodeAndCheck(d, 2, true, 0, false);
}

TEST_F(Rar15SolidTest, EmptyEntryInsideTheChainChangesNothing) {
  tRar15Decoder d;
  DecodeAndCheck(d, 0, false, 0, true);
  tMemoryIo empty(tBytes{0x12, 0x34});
  EXPECT_EQ(d.DecodeEntry(empty, 0, true), 0);
  EXPECT_EQ(empty.readCalls + empty.writeCalls + empty.progressCalls, 0);
  DecodeAndCheck(d, 1, true, 0, true);
  DecodeAndCheck(d, 2, true, 0, true);
}

TEST_F(Rar15SolidTest, FailedEntryStopsTheGroupUntilAFreshStart) {
  tRar15Decoder d;
  const tRar14Entry& big = archive_.entries[0];
  tBytes half(big.packed.begin(), big.packed.begin() + long(big.packed.size() / 2));
  tMemoryIo broken(half);
  ASSERT_EQ(d.DecodeEntry(broken, big.unpackedSize, false), -1);

  const tRar14Entry& second = archive_.entries[1];
  tMemoryIo refused(second.packed);
  EXPECT_EQ(d.DecodeEntry(refused, second.unpackedSize, true), -1);
  EXPECT_EQ(refused.readCalls + refused.writeCalls, 0) << "nothing may be decoded";

  for (std::size_t i = 0; i < 3; ++i) DecodeAndCheck(d, i, i > 0, 0, true);
}

// BIG.TXT leaves every part of the model far from fresh (altShort 1, farLimit, ring, ...);
// a fresh start must forget all of it.
TEST_F(Rar15SolidTest, FreshStartForgetsTheChain) {
  tRar15Decoder d;
  for (const auto& k : kKnownEntries) {
    for (std::size_t i = 0; i < 3; ++i) DecodeAndCheck(d, i, i > 0, 0, true);
    const tRar15Entry* e = FixtureEntry(k.archive, k.name);
    ASSERT_NE(e, nullptr) << k.name;
    tMemoryIo io(e->packed);
    ASSERT_EQ(d.DecodeEntry(io, e->unpackedSize, false), 0) << k.name << " after the chain";
    EXPECT_EQ(Sha256Hex(io.out), k.sha256) << k.name << " after the chain";
  }
}

// A new decoder is in the fresh state even when first asked to continue.
TEST(Rar15Robustness, NewDecoderStartsFresh) {
  for (const auto& v : kVectors) {
    const tBytes packed = FromHex(v.packedHex);
    tMemoryIo io(packed);
    tRar15Decoder d;
    ASSERT_EQ(d.DecodeEntry(io, v.size, true), 0) << v.name;
    EXPECT_EQ(io.Crc(), v.crc) << v.name;
  }
}

TEST(Rar15SplitVolumes, OneEntryAcrossThreeVolumes) {
  REQUIRE_FIXTURES();
  struct tVolume {
    const char* file;
    uint8_t flags;
    uint32_t piece;
  };
  const tVolume kVolumes[] = {{"rar14-split-compressed.rar", 0x02, 3965},
                              {"rar14-split-compressed.r00", 0x03, 3965},
                              {"rar14-split-compressed.r01", 0x01, 3949}};
  std::vector<tBytes> pieces;
  uint16_t lastChecksum = 0;
  for (const auto& v : kVolumes) {
    tBytes bytes;
    tRar14Archive a;
    std::string err;
    ASSERT_TRUE(ReadWholeFile(FixtureRarDir() + "/" + v.file, bytes)) << v.file;
    ASSERT_TRUE(WalkRar14(bytes, a, err)) << v.file << ": " << err;
    EXPECT_EQ(a.flags, 0x81) << v.file;
    ASSERT_EQ(a.entries.size(), 1u) << v.file;
    const tRar14Entry& e = a.entries[0];
    EXPECT_EQ(e.name, "BIG.TXT") << v.file;
    EXPECT_EQ(e.flags, v.flags) << v.file;
    EXPECT_EQ(e.unpackedSize, 79404u) << v.file;
    ASSERT_EQ(e.packed.size(), v.piece) << v.file;
    pieces.push_back(e.packed);
    lastChecksum = e.checksum;
  }
  ASSERT_EQ(lastChecksum, 0x2BA5);

  for (int32_t piece : {0, 1, 4096, -333}) {
    tMemoryIo io(pieces, piece, 11);
    tRar15Decoder d;
    ASSERT_EQ(d.DecodeEntry(io, 79404, false), 0) << "pieces " << PieceName(piece);
    EXPECT_EQ(io.written, 79404u) << "pieces " << PieceName(piece);
    EXPECT_EQ(io.checksum, lastChecksum) << "pieces " << PieceName(piece);
    EXPECT_EQ(Sha256Hex(io.out), kSolidChain[0].sha256) << "pieces " << PieceName(piece);
  }

  tMemoryIo firstOnly(pieces[0]);
  tRar15Decoder d;
  EXPECT_EQ(d.DecodeEntry(firstOnly, 79404, false), -1) << "only the first volume's piece";
}

// ---- Malformed input and callbacks ---------------------------------------------------

TEST(Rar15Robustness, EmptyEntryMakesNoCalls) {
  for (bool solid : {false, true}) {
    tRar15Decoder d;
    tMemoryIo io(tBytes{0xFF, 0xFF});
    EXPECT_EQ(d.DecodeEntry(io, 0, solid), 0) << "continueSolid=" << solid;
    EXPECT_EQ(io.readCalls + io.writeCalls + io.progressCalls, 0) << "continueSolid=" << solid;
  }
}

// Huge sizes with short data must end, through running out of input.
TEST(Rar15Robustness, HugeSizeWithShortDataEnds) {
  struct tCase {
    const char* name;
    tBytes packed;
    uint64_t size;
  };
  const std::vector<tCase> cases = {
      {"empty", {}, UINT64_MAX},
      {"comment vector", FromHex(kVectors[0].packedHex), uint64_t(1) << 40},
      {"wav vector", FromHex(kVectors[3].packedHex), uint64_t(1) << 33},
      {"zeros", tBytes(3000, 0x00), UINT64_MAX},
      {"ones", tBytes(3000, 0xFF), UINT64_MAX},
      {"0x55", tBytes(3000, 0x55), uint64_t(1) << 50},
      {"0x80", tBytes(3000, 0x80), uint64_t(1) << 50},
  };
  for (const auto& c : cases) {
    tMemoryIo io(c.packed, -64, 5);
    io.keepLimit = 0;
    EXPECT_EQ(DecodeFresh(c.size, io), -1) << c.name;
    // Each step takes at least one stream bit and produces at most 266 bytes.
    const uint64_t maxSteps = 8 * c.packed.size() + 1;
    EXPECT_LE(io.written, maxSteps * 266) << c.name;
    EXPECT_LE(uint64_t(io.progressCalls) * 500, maxSteps) << c.name;
    EXPECT_EQ(io.readsAfterEnd, 0) << c.name;
  }
}

TEST(Rar15Robustness, CallbackFailuresFailTheEntry) {
  struct tCase {
    const char* name;
    const char* archive;  // null: the inline WAV vector
    const char* entry;
    int64_t failReadAfter;
    int32_t failWriteCall;
    bool overclaim;
  };
  const tCase cases[] = {
      {"read fails at once", nullptr, nullptr, 0, 0, false},
      {"read fails midway", nullptr, nullptr, 40, 0, false},
      {"read claims more than asked", nullptr, nullptr, -1, 0, true},
      {"only write fails", nullptr, nullptr, -1, 1, false},
      {"second write fails", "rar15-dirs-and-files.rar", "TEST.EXE", -1, 2, false},
      {"read fails in a later buffer", "rar15-dirs-and-files.rar", "TEST.EXE", 9000, 0, false},
  };
  const tBytes wav = FromHex(kVectors[3].packedHex);
  for (const auto& c : cases) {
    tBytes packed = wav;
    uint64_t size = kVectors[3].size;
    if (c.archive) {
      const tRar15Entry* e = FixtureEntry(c.archive, c.entry);
      if (!e) {
        std::printf("fixtures missing: skipping case '%s'\n", c.name);
        continue;
      }
      packed = e->packed;
      size = e->unpackedSize;
    }
    tMemoryIo io(packed, 16);
    io.failReadAfter = c.failReadAfter;
    io.failWriteCall = c.failWriteCall;
    io.overclaimRead = c.overclaim;
    tRar15Decoder d;
    EXPECT_EQ(d.DecodeEntry(io, size, false), -1) << c.name;
    EXPECT_LT(io.written, size) << c.name;
    // The failure also ends the solid group.
    tMemoryIo next(packed);
    EXPECT_EQ(d.DecodeEntry(next, size, true), -1) << c.name;
  }
}

// Deterministic pseudo-random damage to real packed data. Each decode must end with -1, or
// with 0 and exactly the requested size; never more output, odd pieces or reads after the
// end, and no more steps than the input allows. Sanitizers catch memory errors.
TEST(Rar15Robustness, MutatedInputNeverMisbehaves) {
  struct tSource {
    std::string name;
    tBytes packed;
    uint64_t size;
  };
  std::vector<tSource> sources = {
      {"text vector", FromHex(kVectors[2].packedHex), kVectors[2].size},
      {"wav vector", FromHex(kVectors[3].packedHex), kVectors[3].size},
  };
  for (const auto& [archive, entry] : {std::pair{"rar15-audio-text.rar", "LICENSE.TXT"},
                                       std::pair{"rar15-dirs-and-files.rar", "TECT.TXT"},
                                       std::pair{"rar15-dirs-and-files.rar", "TEST.EXE"},
                                       std::pair{"rar15-audio-text.rar", "BOATMO~1.WAV"}}) {
    if (const tRar15Entry* e = FixtureEntry(archive, entry))
      sources.push_back({entry, e->packed, e->unpackedSize});
  }

  std::mt19937 rng(20240615);
  auto below = [&](uint64_t n) { return n == 0 ? 0 : uint64_t(rng() % n); };
  tRar15Decoder decoder;
  bool lastOk = false;
  int successes = 0;
  constexpr int kRuns = 3000;
  for (int run = 0; run < kRuns; ++run) {
    const tSource& src = sources[below(sources.size())];
    tBytes data = src.packed;
    uint64_t size = src.size;
    std::ostringstream how;
    const int edits = 1 + int(below(3));
    for (int k = 0; k < edits && !data.empty(); ++k) {
      const std::size_t at = std::size_t(below(data.size()));
      switch (below(7)) {
        case 0: data[at] ^= uint8_t(1u << below(8)); how << "flip@" << at << ' '; break;
        case 1: data[at] = uint8_t(rng()); how << "set@" << at << ' '; break;
        case 2: data.insert(data.begin() + long(at), uint8_t(rng())); how << "ins@" << at << ' '; break;
        case 3: data.erase(data.begin() + long(at)); how << "del@" << at << ' '; break;
        case 4: data.resize(at); how << "cut@" << at << ' '; break;
        case 5: {
          const std::size_t n = std::min<std::size_t>(1 + below(16), data.size() - at);
          for (std::size_t i = 0; i < n; ++i) data[at + i] = uint8_t(rng());
          how << "noise@" << at << '+' << n << ' ';
          break;
        }
        default: {
          const uint64_t choice = below(3);
          size = choice == 0 ? 1 + below(size * 2) : choice == 1 ? size + 1 : uint64_t(1) << 36;
          how << "size=" << size << ' ';
        }
      }
    }
    // Continuing after a success also exercises mismatched solid state.
    const bool solid = lastOk && below(4) == 0;
    tMemoryIo io(data, below(2) ? 0 : -int32_t(1 + below(700)), uint32_t(run + 1));
    io.keepLimit = 0;
    const int rc = decoder.DecodeEntry(io, size, solid);
    const std::string what = "run " + std::to_string(run) + " " + src.name + " " + how.str() +
                             "solid=" + std::to_string(solid) + " rc=" + std::to_string(rc) +
                             " wrote " + std::to_string(io.written) + " data " +
                             Hex(data.data(), data.size(), 24);
    ASSERT_TRUE(rc == 0 || rc == -1) << what;
    ASSERT_LE(io.written, size) << what;
    if (rc == 0) {
      ASSERT_EQ(io.written, size) << what;
    }
    ASSERT_EQ(io.badWritePieces, 0) << what;
    ASSERT_EQ(io.readsAfterEnd, 0) << what;
    ASSERT_LE(uint64_t(io.progressCalls) * 500, 8 * data.size() + 1) << what;
    lastOk = rc == 0;
    successes += lastOk;
  }
  // Some damage is harmless (bits past the end, a changed literal); most is not.
  EXPECT_GT(successes, 0);
  EXPECT_LT(successes, kRuns);
}

TEST(Rar15Robustness, RandomBytesNeverMisbehave) {
  std::mt19937 rng(77);
  tRar15Decoder decoder;
  for (int run = 0; run < 1500; ++run) {
    tBytes data(rng() % 1200);
    for (auto& b : data) b = uint8_t(rng());
    const uint64_t size = 1 + rng() % 200000;
    tMemoryIo io(data, -int32_t(1 + rng() % 300), uint32_t(run + 1));
    io.keepLimit = 0;
    const int rc = decoder.DecodeEntry(io, size, run % 3 == 0);
    const std::string what = "run " + std::to_string(run) + " size " + std::to_string(size) +
                             " data " + Hex(data.data(), data.size(), 24);
    ASSERT_TRUE(rc == 0 || rc == -1) << what;
    ASSERT_LE(io.written, size) << what;
    if (rc == 0) {
      ASSERT_EQ(io.written, size) << what;
    }
    ASSERT_EQ(io.badWritePieces, 0) << what;
    ASSERT_EQ(io.readsAfterEnd, 0) << what;
  }
}

// A cut stream runs out of input. Some encoders end with one spare byte, so a cut of only
// the last byte may still decode, but then to the right content.
TEST(Rar15Robustness, TruncatedEntriesFail) {
  REQUIRE_FIXTURES();
  for (const auto& k : kKnownEntries) {
    const tRar15Entry* e = FixtureEntry(k.archive, k.name);
    ASSERT_NE(e, nullptr) << k.name;
    const std::size_t n = e->packed.size();
    std::set<std::size_t> cuts;  // the first and last 40 cuts, and 200 spread between
    for (std::size_t i = 0; i < 40 && i < n; ++i) cuts.insert({i, n - 1 - i});
    for (std::size_t i = 0; i < 200; ++i) cuts.insert(i * n / 200);
    for (std::size_t cut : cuts) {
      tBytes part(e->packed.begin(), e->packed.begin() + long(cut));
      tMemoryIo io(part, -512, uint32_t(cut + 1));
      io.keepLimit = 0;
      const int rc = DecodeFresh(e->unpackedSize, io);
      ASSERT_LE(io.written, e->unpackedSize) << k.name << " cut to " << cut;
      if (cut + 1 == n && rc == 0) {
        EXPECT_EQ(io.Crc(), k.crc) << k.name << " without its spare last byte";
      } else {
        ASSERT_EQ(rc, -1) << k.name << " cut to " << cut << " of " << n;
      }
    }
  }
}

}  // namespace
