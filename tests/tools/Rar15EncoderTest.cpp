// The RAR 1.5 encoder, checked against our decoder (a separate implementation of the same
// format): everything it writes must decode back byte for byte.
#include "Rar15Encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "PackTestSupport.h"
#include "unrar/Rar15Decoder.h"
#include "unrar/Rar15TestSupport.h"

namespace {

using rar15test::tBytes;
using namespace packtest;

// Both helpers copy byte for byte through iterator ranges, so zero bytes and high bytes survive in
// either direction.
tBytes Bytes(const std::string& s) { return tBytes(s.begin(), s.end()); }
std::string Text(const tBytes& b) { return std::string(b.begin(), b.end()); }

// One entry through the encoder; the input is handed out in pieces of at most `piece` bytes.
std::string Encode(tRar15Encoder& encoder, const std::string& data, std::size_t piece = 1 << 20) {
  std::string packed;
  std::size_t pos = 0;
  // The reader hands out min(n, piece, bytes left) bytes per call and 0 once the data is used up;
  // the sink appends every packed chunk. With 10 bytes and piece 4, the reads return 4, 4, 2 and
  // then 0. data.size() is passed as the announced entry size.
  const uint64_t size = encoder.EncodeEntry(
      [&](char* buf, std::size_t n) {
        // data.size() - pos cannot underflow, because pos only ever grows by k, which is at most
        // what is left.
        const std::size_t k = std::min({n, piece, data.size() - pos});
        std::memcpy(buf, data.data() + pos, k);
        pos += k;
        return k;
      },
      data.size(), [&](const uint8_t* d, std::size_t n) { packed.append(reinterpret_cast<const char*>(d), n); });
  // The encoder's return value must be the number of packed bytes it actually passed to the sink.
  EXPECT_EQ(size, packed.size());
  EXPECT_EQ(pos, data.size()) << "the encoder must read exactly the entry";
  return packed;
}

// A new encoder for every call, so no model or history carries over; other tests compare a reused
// encoder against this output.
std::string EncodeFresh(const std::string& data, tRar15EncoderOptions options = {}) {
  tRar15Encoder encoder(options);
  return Encode(encoder, data);
}

// Result is the decoder's status: 0 means success, and the solid tests expect -1 when the history
// an entry refers to is absent.
struct tDecoded {
  int Result;
  std::string Out;
};

// The packed bytes are wrapped in an in-memory stream and the decoder's output is collected in
// io.out. continueSolid keeps the decoder's model and history from the previous entry instead of
// starting fresh.
tDecoded Decode(tRar15Decoder& decoder, const std::string& packed, uint64_t size, bool continueSolid) {
  rar15test::tMemoryIo io(Bytes(packed));
  const int result = decoder.DecodeEntry(io, size, continueSolid);
  return {result, Text(io.out)};
}

// True when data survives encoder and decoder; reports where it first differs.
::testing::AssertionResult RoundTrips(const std::string& data, tRar15EncoderOptions options = {}) {
  // Each call encodes with a fresh encoder and decodes with a fresh decoder, so only a single,
  // non-solid entry is checked.
  const std::string packed = EncodeFresh(data, options);
  tRar15Decoder decoder;
  const tDecoded back = Decode(decoder, packed, data.size(), false);
  // A failing decoder status is reported before the output is compared, since partial output would
  // only blur the message.
  if (back.Result != 0) return ::testing::AssertionFailure() << "decoder returned " << back.Result;
  if (back.Out != data) {
    // This counts the common prefix. For data "abc" and output "abd", at stops at 2. If one string
    // is a prefix of the other, at stops at the shorter length.
    std::size_t at = 0;
    while (at < back.Out.size() && at < data.size() && back.Out[at] == data[at]) ++at;
    return ::testing::AssertionFailure() << "output differs from byte " << at << " of " << data.size();
  }
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------------------
// Codes

// Each fixed code, as the decoder reads it: start length, left-aligned limits, bases.
struct tLimitBase {
  // Start is the length of the shortest code word. Limits[i] is the exclusive, left-aligned upper
  // bound of the words of length Start + i. Bases is indexed by code length (0 to 12) and gives
  // the first symbol of that length. Symbols is how many symbols the code has.
  int Start;
  std::vector<uint32_t> Limits;
  std::vector<uint32_t> Bases;
  int Symbols;
};

// There are seven tables, in the order of the names L1, L2, H0 to H4 used below. Each table's
// index is the code number passed to Rar15FixedCode.
const tLimitBase kLimitBase[7] = {
    {2, {0x8000, 0xA000, 0xC000, 0xD000, 0xE000, 0xEA00, 0xEE00, 0xF000, 0xF200, 0xF200, 0xFFFF},
     {0, 0, 0, 2, 3, 5, 7, 11, 16, 20, 24, 32, 32}, 256},
    {3, {0xA000, 0xC000, 0xD000, 0xE000, 0xEA00, 0xEE00, 0xF000, 0xF200, 0xF240, 0xFFFF},
     {0, 0, 0, 0, 5, 7, 9, 13, 18, 22, 26, 34, 36}, 256},
    {4, {0x8000, 0xC000, 0xE000, 0xF200, 0xF200, 0xF200, 0xF200, 0xF200, 0xFFFF},
     {0, 0, 0, 0, 0, 8, 16, 24, 33, 33, 33, 33, 33}, 257},
    {5, {0x2000, 0xC000, 0xE000, 0xF000, 0xF200, 0xF200, 0xF7E0, 0xFFFF},
     {0, 0, 0, 0, 0, 0, 4, 44, 60, 76, 80, 80, 127}, 257},
    {5, {0x1000, 0x2400, 0x8000, 0xC000, 0xFA00, 0xFFFF, 0xFFFF, 0xFFFF},
     {0, 0, 0, 0, 0, 0, 2, 7, 53, 117, 233, 0, 0}, 257},
    {6, {0x0800, 0x2400, 0xEE00, 0xFE80, 0xFFFF, 0xFFFF, 0xFFFF},
     {0, 0, 0, 0, 0, 0, 0, 2, 16, 218, 251, 0, 0}, 257},
    {8, {0xFF00, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0}, 257},
};

// For every code and symbol, the encoder's word is run through the decoder's limit-and-base
// lookup, which must give back both the same length and the same symbol.
TEST(Rar15EncoderCodes, EveryFixedCodeWordDecodesToItsSymbol) {
  const char* names[7] = {"L1", "L2", "H0", "H1", "H2", "H3", "H4"};
  for (int c = 0; c < 7; ++c) {
    const tLimitBase& lb = kLimitBase[c];
    for (int symbol = 0; symbol < lb.Symbols; ++symbol) {
      const tRar15CodeWord w = Rar15FixedCode(c, symbol);
      ASSERT_TRUE(w.Length >= 2 && w.Length <= 12) << names[c] << " symbol " << symbol;
      // Followed by ones, so a code that reads too far would show it.
      const uint32_t peek = (uint32_t(w.Bits) << (16 - w.Length)) | ((1u << (16 - w.Length)) - 1);
      // This keeps the top 12 bits, which hold the whole word because lengths are at most 12.
      const uint32_t v = peek & 0xFFF0;
      std::size_t i = 0;
      int len = lb.Start;
      while (lb.Limits[i] <= v) ++i, ++len;
      const uint32_t lower = i == 0 ? 0 : lb.Limits[i - 1];
      EXPECT_EQ(len, w.Length) << names[c] << " symbol " << symbol;
      // The offset of v above the previous limit, shifted down to len bits, plus the base for that
      // length gives the symbol.
      EXPECT_EQ(int(((v - lower) >> (16 - len)) + lb.Bases[len]), symbol) << names[c] << " symbol " << symbol;
    }
  }
}

TEST(Rar15EncoderCodes, EverySelectorDecodesToItsSymbol) {
  // These are the two prefix tables, A and B. pattern holds each symbol's left-aligned bits and
  // length holds its bit count. Symbol 1 of A and symbol 3 of B are instead 3 + alt bits long, so
  // the alternative form makes that code one bit longer.
  const uint8_t pattern[2][15] = {
      {0x00, 0xA0, 0xD0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF, 0xC0, 0x80, 0x90, 0x98, 0x9C, 0xB0},
      {0x00, 0x40, 0x60, 0xA0, 0xD0, 0xE0, 0xF0, 0xF8, 0xFC, 0xC0, 0x80, 0x90, 0x98, 0x9C, 0xB0}};
  const uint8_t length[2][15] = {{1, 3, 4, 4, 5, 6, 7, 8, 8, 4, 4, 5, 6, 6, 4},
                                 {2, 3, 3, 3, 4, 4, 5, 6, 6, 4, 4, 5, 6, 6, 4}};
  for (int table = 0; table < 2; ++table) {
    for (int alt = 0; alt < 2; ++alt) {
      for (int symbol = 0; symbol < 15; ++symbol) {
        SCOPED_TRACE("table " + std::string(table ? "B" : "A") + (alt ? " alternative" : " normal") +
                     ", symbol " + std::to_string(symbol));
        const tRar15CodeWord w = Rar15SelectorCode(table == 1, alt == 1, symbol);
        // Without the alternative, symbol 14 has no code word and the encoder reports length 0.
        if (symbol == 14 && !alt) {
          EXPECT_EQ(w.Length, 0);
          continue;
        }
        ASSERT_GT(w.Length, 0);
        // The word is left-aligned within one byte so that it can be compared with the patterns.
        const uint32_t x = (uint32_t(w.Bits) << (8 - w.Length)) & 0xFF;
        int found = -1;
        for (int s = 0; s < 15 && found < 0; ++s) {
          // Symbols are tried in order, and the first whose prefix of its own length matches, and
          // whose length fits inside the word, is the one a decoder would read.
          const int len = s == (table ? 3 : 1) ? 3 + alt : length[table][s];
          if ((x >> (8 - len)) == uint32_t(pattern[table][s] >> (8 - len)) && len <= w.Length) found = s;
        }
        EXPECT_EQ(found, symbol);
      }
    }
  }
}

// An archive comment whose packed bytes are known: with literals only and a fresh model the
// encoder must write the same codes, flag bytes included.
TEST(Rar15EncoderCodes, LiteralsOnlyReproduceAKnownStream) {
  tRar15EncoderOptions literals;
  literals.LiteralsOnly = true;
  // The options keep every default except LiteralsOnly, so the result must match a stream from a
  // fresh model bit for bit.
  const std::string packed = EncodeFresh("RARcomment -----", literals);
  const tBytes want = rar15test::FromHex("0F 92 E5 07 A3 F5 FE B4 8F 4A 0F 5D ED 15 E1 34 40 00");
  // 141 code bits, then at least 16 zero bits up to a byte boundary.
  ASSERT_EQ(packed.size(), 20u);
  // Comparing hex renderings makes a failure show both streams byte by byte instead of as raw
  // text.
  EXPECT_EQ(rar15test::Hex(Bytes(packed.substr(0, 18)).data(), 18, 18), rar15test::Hex(want.data(), 18, 18));
  EXPECT_EQ(packed.substr(18), std::string(2, '\0'));
}

// ---------------------------------------------------------------------------------------------
// Round trips

TEST(Rar15EncoderRoundTrip, EveryKindOfInput) {
  struct tCase {
    const char* What;
    std::string Data;
  };
  // The cases run from one byte up to more than a megabyte of mixed content, covering text,
  // binary, incompressible, all-zero and run-heavy input.
  const tCase cases[] = {
      {"one byte", "x"},
      {"two bytes", "\xFF\x00"},
      {"a comment", "RARcomment -----"},
      {"a short line", "foooo\r\n"},
      {"source text", "using System;\r\nusing System.Collections.Generic;\r\nusing System.I"},
      {"text", TextLike(200000, 1)},
      {"binary", BinaryLike(150000, 2)},
      {"random", RandomBytes(100000, 3)},
      {"zeros", std::string(100000, '\0')},
      {"runs", Runs(120000, 4)},
      {"records", Records(300000, 5)},
      {"over 1 MB, mixed", Mixed(1100000, 6)},
  };
  // Each case is encoded and decoded on its own, through a fresh encoder and decoder.
  for (const tCase& c : cases) EXPECT_TRUE(RoundTrips(c.Data)) << c.What;
}

TEST(Rar15EncoderRoundTrip, OtherSettings) {
  const std::string data = Mixed(200000, 7);
  struct tCase {
    const char* What;
    tRar15EncoderOptions Options;
  };
  // Every case starts from default options and then changes only the settings that its name refers
  // to.
  tCase cases[] = {{"greedy", {}}, {"depth 1", {}}, {"deep", {}}, {"literals only", {}}};
  // Setting Lazy to false gives the greedy case.
  cases[0].Options.Lazy = false;
  cases[1].Options.ChainDepth = 1;
  cases[1].Options.RawModeDepth = 1;
  cases[2].Options.ChainDepth = 256;
  cases[3].Options.LiteralsOnly = true;
  for (const tCase& c : cases) EXPECT_TRUE(RoundTrips(data, c.Options)) << c.What;
}

// A copy of `len` bytes from `dist` back, with random bytes around that cannot extend it; for
// every distance at the edges of what each item kind reaches. The longest copy comes first,
// so that the first item at a new distance shows the kind that distance needs.
TEST(Rar15EncoderRoundTrip, LengthAndDistanceEdges) {
  // The lengths are listed longest first, as the comment above needs. Each round of the inner loop
  // appends len copied bytes, one byte that breaks the match, and 40 random bytes.
  const uint32_t lengths[] = {267, 266, 265, 260, 259, 258, 257, 256, 12, 11, 10, 5, 4, 3, 2};
  const uint32_t distances[] = {1, 2, 256, 257, 0x2000, 0x2001, 0x7EFF, 0x7F00, 0x7FFF, 0x8000, 0xFFFF};
  for (uint32_t dist : distances) {
    SCOPED_TRACE("distance " + std::to_string(dist));
    // The random prefix is at least dist bytes long, so data.size() - dist is a valid index for
    // the first copied byte. It is at least 64 bytes, and seeding it with dist gives each distance
    // its own data.
    std::string data = RandomBytes(std::max<uint32_t>(dist, 64), dist);
    for (uint32_t len : lengths) {
      const std::size_t start = data.size();
      // Copying one byte at a time allows the copy to overlap itself when len > dist: with dist 1,
      // the last byte is repeated len times.
      for (uint32_t k = 0; k < len; ++k) data.push_back(data[data.size() - dist]);
      // A byte that ends the match, then random filler.
      data.push_back(char(data[data.size() - dist] ^ 0x5A));
      // The filler is seeded with the current position, so the filler after each copy differs from
      // the others.
      data += RandomBytes(40, start);
    }
    tRar15Encoder encoder;
    const std::string packed = Encode(encoder, data);
    tRar15Decoder decoder;
    const tDecoded back = Decode(decoder, packed, data.size(), false);
    ASSERT_EQ(back.Result, 0);
    ASSERT_TRUE(back.Out == data);
    const tRar15EncoderStats& s = encoder.Stats();
    // The distances from 0x8000 up must produce far items, including a toggle; shorter distances
    // must produce at least one long item.
    if (dist >= 0x8000) {
      EXPECT_GT(s.Far, 0u);
      EXPECT_GT(s.Toggle, 0u) << "a fresh model starts without selector 14";
    } else {
      EXPECT_GT(s.Long, 0u);
    }
    // Distances up to 256 must use at least one of the short item kinds.
    if (dist <= 256) {
      EXPECT_GT(s.Near + s.Ring[0] + s.Again + s.Repeat, 0u) << "short copies";
    }
  }
}

// The same input read one byte at a time, and read in pieces of 4097 bytes after a Reset, must
// give exactly the bytes of a fresh encoder. This shows that neither the read sizes nor the
// earlier use of the encoder change the output.
TEST(Rar15EncoderRoundTrip, OutputDependsOnTheInputAlone) {
  const std::string data = Mixed(400000, 8);
  const std::string once = EncodeFresh(data);
  tRar15Encoder encoder;
  EXPECT_TRUE(Encode(encoder, data, 1) == once) << "read byte by byte";
  encoder.Reset();
  EXPECT_TRUE(Encode(encoder, data, 4097) == once) << "read in odd pieces, after a reset";
}

// The kinds counted over a few inputs (the counters add up across resets).
TEST(Rar15EncoderRoundTrip, EveryItemKindOccurs) {
  // One encoder is reused with Reset between inputs, so the statistics cover all three inputs.
  tRar15Encoder encoder;
  for (const std::string& data : {Mixed(500000, 9), TextLike(50000, 10), BinaryLike(50000, 10)}) {
    encoder.Reset();
    const std::string packed = Encode(encoder, data);
    tRar15Decoder decoder;
    ASSERT_EQ(Decode(decoder, packed, data.size(), false).Out == data, true);
  }
  const tRar15EncoderStats& s = encoder.Stats();
  // Each label is paired with a counter so that a zero count names the missing kind.
  const std::pair<const char*, uint64_t> kinds[] = {
      {"flag byte", s.FlagBytes},       {"literal", s.Literals},
      {"raw mode entered", s.RawEntries}, {"raw literal", s.RawLiterals},
      {"raw match", s.RawMatches},      {"raw mode left", s.RawExits},
      {"near", s.Near},                 {"ring 1", s.Ring[0]},
      {"ring 2", s.Ring[1]},            {"ring 3", s.Ring[2]},
      {"ring 4", s.Ring[3]},            {"selector 9", s.Again},
      {"repeat bit", s.Repeat},         {"long", s.Long},
      {"long, explicit short length", s.LongExplicitShort},
      {"long, explicit byte length", s.LongExplicitByte},
      {"long, L1 length", s.LongL1},    {"long, L2 length", s.LongL2},
      {"far", s.Far},                   {"toggle", s.Toggle},
  };
  // Every item kind must have occurred at least once over the three inputs.
  for (const auto& [what, count] : kinds) EXPECT_GT(count, 0u) << what;
}

TEST(Rar15EncoderRoundTrip, InputThatEndsEarlyIsAnError) {
  tRar15Encoder encoder;
  const std::string data = "only eleven";
  std::size_t pos = 0;
  // The reader stops after 11 bytes while 20 are announced, so EncodeEntry must throw a
  // runtime_error that states both counts.
  try {
    encoder.EncodeEntry(
        [&](char* buf, std::size_t n) {
          const std::size_t k = std::min(n, data.size() - pos);
          std::memcpy(buf, data.data() + pos, k);
          pos += k;
          return k;
        },
        20, [](const uint8_t*, std::size_t) {});
    // This is reached only if EncodeEntry returned normally.
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("ended after 11 of 20 bytes"), std::string::npos) << e.what();
  }
}

// ---------------------------------------------------------------------------------------------
// Solid groups: one model and one history across entries, each entry its own bitstream.

TEST(Rar15EncoderSolid, EntriesDecodeInOrderWithOneDecoder) {
  const std::string first = TextLike(30000, 11);
  const std::vector<std::string> entries = {
      first,
      "x",                                   // leaves a flag byte open with seven free bits
      RandomBytes(3000, 12),                 // ends in a long run of literals
      first.substr(0, 12000) + TextLike(5000, 13),  // starts with a copy from the first entry
      "y",
      Records(20000, 14),
  };
  // No Reset between entries, so all six share one model and history while each entry still gets
  // its own packed string.
  tRar15Encoder encoder;
  std::vector<std::string> packed;
  for (const std::string& e : entries) packed.push_back(Encode(encoder, e));

  tRar15Decoder decoder;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Every entry after the first is decoded with continueSolid, matching the encoder's shared
    // state.
    const tDecoded back = Decode(decoder, packed[i], entries[i].size(), i > 0);
    EXPECT_EQ(back.Result, 0) << "entry " << i;
    EXPECT_TRUE(back.Out == entries[i]) << "entry " << i;
  }
  // The copy refers back into the first entry: alone it cannot be decoded.
  tRar15Decoder fresh;
  // A fresh decoder lacks the first entry's bytes, so the copy in entry 3 must make it fail with
  // -1.
  EXPECT_EQ(Decode(fresh, packed[3], entries[3].size(), false).Result, -1);
  // Nor with an entry skipped.
  tRar15Decoder skipping;
  // The decoder's state after entry 0 differs from its state after entry 1. Decoding entry 2 next
  // must therefore give different output; only the output is checked, not the status.
  EXPECT_EQ(Decode(skipping, packed[0], entries[0].size(), false).Result, 0);
  EXPECT_NE(Decode(skipping, packed[2], entries[2].size(), true).Out, entries[2]);
}

TEST(Rar15EncoderSolid, ResetStartsAFreshGroup) {
  tRar15Encoder encoder;
  // b is a slice of a, so if any history survived the Reset, the encoder could copy from a and the
  // bytes would differ from a fresh encoding of b.
  const std::string a = TextLike(20000, 15), b = a.substr(100, 8000);
  Encode(encoder, a);
  encoder.Reset();
  const std::string packed = Encode(encoder, b);
  EXPECT_TRUE(packed == EncodeFresh(b));
  tRar15Decoder decoder;
  EXPECT_TRUE(Decode(decoder, packed, b.size(), false).Out == b);
}

// ---------------------------------------------------------------------------------------------
// Real data: the compressed fixture entries, decoded and packed again.

struct tFixtureEntry {
  // FixturePacked is the packed size that the fixture archive records for the entry. It is the
  // reference for the size ratio below.
  std::string Name;
  std::string Content;
  uint32_t FixturePacked;
};

TEST(Rar15EncoderFixtures, RepackedEntriesRoundTripAndStayNearTheFixtureSize) {
  const std::string dir = rar15test::FixtureRarDir();
  // The test is skipped, not failed, when no fixture directory is found.
  if (dir.empty()) GTEST_SKIP() << "the shared RAR fixtures are not there";
  std::vector<std::vector<tFixtureEntry>> groups;  // each group one solid chain
  for (const char* name : {"rar15-dirs-and-files.rar", "rar15-audio-text.rar"}) {
    tBytes bytes;
    rar15test::tRar15Archive archive;
    std::string err;
    ASSERT_TRUE(rar15test::ReadWholeFile(dir + "/" + name, bytes) && rar15test::WalkRar15(bytes, archive, err)) << name << err;
    for (const auto& e : archive.entries) {
      // Entries the walker cannot decode are left out. Every other RAR 1.5 entry is decoded on its
      // own and forms a group of one.
      if (!e.IsDecodable()) continue;
      tRar15Decoder decoder;
      rar15test::tMemoryIo io(e.packed);
      ASSERT_EQ(decoder.DecodeEntry(io, e.unpackedSize, false), 0) << e.name;
      groups.push_back({{e.name, Text(io.out), e.packedSize}});
    }
  }
  {
    tBytes bytes;
    rar15test::tRar14Archive archive;
    std::string err;
    ASSERT_TRUE(rar15test::ReadWholeFile(dir + "/rar14-format.rar", bytes) && rar15test::WalkRar14(bytes, archive, err)) << err;
    // The RAR 1.4 archive is decoded as one solid chain: a single decoder continues after the
    // first entry, and all its entries form one group.
    tRar15Decoder decoder;
    groups.emplace_back();
    for (std::size_t i = 0; i < archive.entries.size(); ++i) {
      const auto& e = archive.entries[i];
      rar15test::tMemoryIo io(e.packed);
      ASSERT_EQ(decoder.DecodeEntry(io, e.unpackedSize, i > 0), 0) << e.name;
      groups.back().push_back({e.name, Text(io.out), e.packedSize});
    }
  }
  // Six groups at least, so that a fixture walk that silently finds too few entries fails here.
  ASSERT_GE(groups.size(), 6u);
  for (const auto& group : groups) {
    // Each group gets a new encoder and decoder; entries after the first continue the solid state,
    // as the fixture did.
    tRar15Encoder encoder;
    tRar15Decoder decoder;
    for (std::size_t i = 0; i < group.size(); ++i) {
      const tFixtureEntry& e = group[i];
      const std::string packed = Encode(encoder, e.Content);
      const tDecoded back = Decode(decoder, packed, e.Content.size(), i > 0);
      EXPECT_EQ(back.Result, 0) << e.Name;
      EXPECT_TRUE(back.Out == e.Content) << e.Name;
      // For example, 1100 packed bytes against 1000 in the fixture gives 1.10, which just passes
      // the general limit.
      const double ratio = double(packed.size()) / e.FixturePacked;
      ::testing::Test::RecordProperty(e.Name, std::to_string(packed.size()) + " against " +
                                                  std::to_string(e.FixturePacked));
      // Tiny entries are all padding and headers of codes; BIG.TXT compresses to little.
      if (e.FixturePacked < 100) continue;
      // BIG.TXT gets 15 per cent of slack and every other entry 10 per cent.
      EXPECT_LE(ratio, e.Name == "BIG.TXT" ? 1.15 : 1.10)
          << e.Name << ": " << packed.size() << " bytes, the fixture holds " << e.FixturePacked;
    }
  }
}

}  // namespace
