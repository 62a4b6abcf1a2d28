#include "unrar/Rar15Decoder.h"

#include <array>
#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Most bits one step consumes (a flag byte and a long match).
constexpr uint32_t kStepBits = 45;
// Checks for input, output and progress are made at checkpoints, with at most kMaxBudget
// steps in between.
constexpr uint32_t kMaxBudget = 256;
// Most bytes one step produces (a long match).
constexpr uint32_t kStepBytes = 266;
// No distance exceeds 65535, so this many history bytes are all a match can reach.
constexpr uint32_t kHistMax = 0x10000;
// Output goes into the window at increasing positions, without wrapping. At a checkpoint
// from kSlideAt on, the last kHistMax bytes move to the front; until the next checkpoint
// the window holds what the steps add, and a match, copied in whole words, may write up to
// kCopyOver bytes beyond its end.
constexpr uint32_t kSlideAt = 2 * kHistMax;
constexpr uint32_t kCopyOver = 16;
constexpr uint32_t kWinSize = kSlideAt + kMaxBudget * kStepBytes + kCopyOver;
constexpr uint32_t kInSize = 16384;
// The bit buffer loads 8 bytes at a time, up to 8 bytes ahead of the bits it has used:
// within 16 bytes of where a step starts.
constexpr uint32_t kLoadAhead = 16;
// Zero bytes kept after the last delivered byte: codes near the end may be peeked at, only
// not consumed, and a step may start at the end of the data.
constexpr uint32_t kInPad = kLoadAhead + 8;
// Unread bytes kept at a checkpoint until the input ends: enough for kMaxBudget steps.
constexpr uint32_t kInMargin = kMaxBudget * kStepBits / 8 + kLoadAhead + 8;
// Unwritten output is handed over once it reaches kFlushAt at a checkpoint, and all of it
// before the window slides.
constexpr uint32_t kFlushAt = 0x8000;
constexpr uint32_t kProgressSteps = 500;
constexpr uint32_t kMaxPiece = 0x10000;  // largest piece handed to WriteUnpacked

// ---------------------------------------------------------------------------------------
// Fixed prefix codes. Each is given twice: as limits/bases (what the decoder uses) and as
// the number of codes per length (the canonical form), and the two are checked against
// each other at compile time.

struct tCodeDef {
  uint32_t start;               // shortest code length
  std::array<uint16_t, 12> lim; // left-aligned end of each length, padded with 0xFFFF
  std::array<uint16_t, 13> base;  // first symbol of each length
  std::array<uint16_t, 13> count; // number of codes of each length
  uint32_t symbols;
};

constexpr tCodeDef kL1Def{2,
                          {0x8000, 0xA000, 0xC000, 0xD000, 0xE000, 0xEA00, 0xEE00, 0xF000,
                           0xF200, 0xF200, 0xFFFF, 0xFFFF},
                          {0, 0, 0, 2, 3, 5, 7, 11, 16, 20, 24, 32, 32},
                          {0, 0, 2, 1, 2, 2, 4, 5, 4, 4, 8, 0, 224},
                          256};
constexpr tCodeDef kL2Def{3,
                          {0xA000, 0xC000, 0xD000, 0xE000, 0xEA00, 0xEE00, 0xF000, 0xF200,
                           0xF240, 0xFFFF, 0xFFFF, 0xFFFF},
                          {0, 0, 0, 0, 5, 7, 9, 13, 18, 22, 26, 34, 36},
                          {0, 0, 0, 5, 2, 2, 4, 5, 4, 4, 8, 2, 220},
                          256};
constexpr tCodeDef kH0Def{4,
                          {0x8000, 0xC000, 0xE000, 0xF200, 0xF200, 0xF200, 0xF200, 0xF200,
                           0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
                          {0, 0, 0, 0, 0, 8, 16, 24, 33, 33, 33, 33, 33},
                          {0, 0, 0, 0, 8, 8, 8, 9, 0, 0, 0, 0, 224},
                          257};
constexpr tCodeDef kH1Def{5,
                          {0x2000, 0xC000, 0xE000, 0xF000, 0xF200, 0xF200, 0xF7E0, 0xFFFF,
                           0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
                          {0, 0, 0, 0, 0, 0, 4, 44, 60, 76, 80, 80, 127},
                          {0, 0, 0, 0, 0, 4, 40, 16, 16, 4, 0, 47, 130},
                          257};
constexpr tCodeDef kH2Def{5,
                          {0x1000, 0x2400, 0x8000, 0xC000, 0xFA00, 0xFFFF, 0xFFFF, 0xFFFF,
                           0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
                          {0, 0, 0, 0, 0, 0, 2, 7, 53, 117, 233, 0, 0},
                          {0, 0, 0, 0, 0, 2, 5, 46, 64, 116, 24, 0, 0},
                          257};
constexpr tCodeDef kH3Def{6,
                          {0x0800, 0x2400, 0xEE00, 0xFE80, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                           0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
                          {0, 0, 0, 0, 0, 0, 0, 2, 16, 218, 251, 0, 0},
                          {0, 0, 0, 0, 0, 0, 2, 14, 202, 33, 6, 0, 0},
                          257};
constexpr tCodeDef kH4Def{8,
                          {0xFF00, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                           0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
                          {0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0},
                          {0, 0, 0, 0, 0, 0, 0, 0, 255, 2, 0, 0, 0},
                          257};

// Lookup form: the top kIndexBits bits of a peek (as many as the longest code has) index an
// entry holding symbol << 6 | code length, so one load resolves any code. The length in the
// low 6 bits can go to a shift as it is. Codes of at most 10 bits get tables of 2 KiB.
template <uint32_t kIndexBits>
struct tCode {
  static constexpr uint32_t kShift = 64 - kIndexBits;  // bits >> kShift is the index
  std::array<uint16_t, 1u << kIndexBits> entry{};
};

template <uint32_t kIndexBits>
constexpr tCode<kIndexBits> MakeCode(const tCodeDef& d) {
  tCode<kIndexBits> c{};
  for (uint32_t x = 0; x < (1u << kIndexBits); ++x) {
    const uint32_t v = x << (16 - kIndexBits);
    uint32_t i = 0;
    uint32_t n = d.start;
    while (d.lim[i] <= v) {  // ends on a 0xFFFF limit since v < 0xFFFF
      ++i;
      ++n;
    }
    const uint32_t lower = i == 0 ? 0 : d.lim[i - 1];
    const uint32_t sym = ((v - lower) >> (16 - n)) + d.base[n];
    c.entry[x] = uint16_t(sym << 6 | n);
  }
  return c;
}

// True when the lookup form assigns every pattern the symbol and length that the canonical
// code built from the per-length counts gives it.
template <uint32_t kIndexBits>
constexpr bool AgreesWithCounts(const tCodeDef& d, const tCode<kIndexBits>& c) {
  uint32_t code = 0;
  uint32_t sym = 0;
  for (uint32_t n = 1; n <= 12; ++n) {
    for (uint32_t k = 0; k < d.count[n]; ++k, ++code, ++sym) {
      if (n > kIndexBits) return false;
      const uint32_t first = code << (kIndexBits - n);
      const uint32_t last = (code + 1) << (kIndexBits - n);
      for (uint32_t x = first; x < last; ++x) {
        if (x >= (1u << kIndexBits) || c.entry[x] != (sym << 6 | n)) return false;
      }
    }
    code <<= 1;
  }
  return sym == d.symbols && code == (4096u << 1);  // complete: every pattern is used
}

constexpr auto kL1 = MakeCode<12>(kL1Def);
constexpr auto kL2 = MakeCode<12>(kL2Def);
constexpr auto kH0 = MakeCode<12>(kH0Def);
constexpr auto kH1 = MakeCode<12>(kH1Def);
constexpr auto kH2 = MakeCode<10>(kH2Def);
constexpr auto kH3 = MakeCode<10>(kH3Def);
constexpr auto kH4 = MakeCode<10>(kH4Def);
static_assert(AgreesWithCounts(kL1Def, kL1));
static_assert(AgreesWithCounts(kL2Def, kL2));
static_assert(AgreesWithCounts(kH0Def, kH0));
static_assert(AgreesWithCounts(kH1Def, kH1));
static_assert(AgreesWithCounts(kH2Def, kH2));
static_assert(AgreesWithCounts(kH3Def, kH3));
static_assert(AgreesWithCounts(kH4Def, kH4));

// Short-match selectors: four small codes (table A/B, normal/alternative), searched in
// symbol order. Lookup by the next 8 bits gives symbol | length << 4.
using tSelectorTable = std::array<uint8_t, 256>;

constexpr std::array<tSelectorTable, 4> MakeSelectors() {
  constexpr uint8_t kPatA[15] = {0x00, 0xA0, 0xD0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE,
                                 0xFF, 0xC0, 0x80, 0x90, 0x98, 0x9C, 0xB0};
  constexpr uint8_t kLenA[15] = {1, 3, 4, 4, 5, 6, 7, 8, 8, 4, 4, 5, 6, 6, 4};
  constexpr uint8_t kPatB[15] = {0x00, 0x40, 0x60, 0xA0, 0xD0, 0xE0, 0xF0, 0xF8,
                                 0xFC, 0xC0, 0x80, 0x90, 0x98, 0x9C, 0xB0};
  constexpr uint8_t kLenB[15] = {2, 3, 3, 3, 4, 4, 5, 6, 6, 4, 4, 5, 6, 6, 4};
  std::array<tSelectorTable, 4> t{};
  for (uint32_t variant = 0; variant < 4; ++variant) {
    const bool tableB = variant >= 2;
    const uint32_t alt = variant & 1;
    const uint8_t* pat = tableB ? kPatB : kPatA;
    const uint8_t* lens = tableB ? kLenB : kLenA;
    const uint32_t special = tableB ? 3 : 1;  // the symbol whose length grows in the alternative
    for (uint32_t x = 0; x < 256; ++x) {
      t[variant][x] = 0xFF;
      for (uint32_t s = 0; s < 15; ++s) {
        const uint32_t len = s == special ? 3 + alt : lens[s];
        if ((x >> (8 - len)) == uint32_t(pat[s] >> (8 - len))) {
          t[variant][x] = uint8_t(s | len << 4);
          break;
        }
      }
    }
  }
  return t;
}

constexpr std::array<tSelectorTable, 4> kSelectors = MakeSelectors();

constexpr bool SelectorsComplete() {
  for (const auto& t : kSelectors)
    for (uint8_t e : t)
      if (e == 0xFF) return false;
  return true;
}
static_assert(SelectorsComplete());

// ---------------------------------------------------------------------------------------
// Self-organising tables: high byte = value, low byte = usage counter; sorted by counter,
// next[c] = first position of counter group c.

// Rare (once per few hundred uses of a table), so kept out of the decoding loops.
[[gnu::noinline, gnu::cold]] void Rescale(uint16_t* tab, uint8_t* next) {
  for (uint32_t i = 0; i < 256; ++i) tab[i] = uint16_t((tab[i] & 0xFF00) | (7 - (i >> 5)));
  std::memset(next, 0, 256);
  for (uint32_t c = 0; c < 7; ++c) next[c] = uint8_t((7 - c) * 32);
}

// Uses entry p: moves it to the front of its counter group with the counter raised by one.
// Returns its value.
inline uint32_t Bump(uint16_t* tab, uint8_t* next, uint32_t p, uint32_t limit) {
  for (;;) {
    const uint32_t e = tab[p];
    const uint32_t c = e & 0xFF;
    if (c + 1 > limit) [[unlikely]] {
      Rescale(tab, next);
      continue;
    }
    const uint32_t q = next[c];
    next[c] = uint8_t(q + 1);
    tab[p] = tab[q];
    tab[q] = uint16_t(e + 1);
    return e >> 8;
  }
}

inline uint64_t LoadBigEndian64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

// Tops a bit buffer holding `avail` bits (the first in bit 63) up to at least 56 from
// inPtr, the first byte not yet in it. Whole bytes join the buffer; bits of a partial byte
// are loaded again next time.
inline void TopUp(uint64_t& bits, uint32_t& avail, const uint8_t*& inPtr) {
  bits |= LoadBigEndian64(inPtr) >> avail;
  inPtr += (63 - avail) >> 3;
  avail |= 56;
}

// Written for conditional moves rather than branches: the overflow comes every few uses in
// no fixed rhythm. Weights stay at most 0xFF, so w >> 8 is the overflow bit.
inline void AddWeight(uint32_t& mine, uint32_t& other) {
  const uint32_t w = mine + 16;
  const uint32_t over = w >> 8;
  mine = over ? 0x90 : w;
  other >>= over;
}

// litAvg and lzAvg drift slowly, so branches on them predict well and keep the choice of
// code off the dependency chain from one literal (or distance) to the next.
constexpr uint32_t kLitH4 = 0x75FF, kLitH3 = 0x5DFF, kLitH2 = 0x35FF, kLitH1 = 0x0DFF;
constexpr uint32_t kDistH2 = 0x28FF, kDistH1 = 0x06FF;

// AddWeight(mine, other) applied n times. Until the first overflow (0xFF - mine) / 16 uses
// fit; after it mine restarts at 0x90 and every 7th use overflows again (0x90 + 7 * 16).
inline void AddWeights(uint32_t& mine, uint32_t& other, uint32_t n) {
  const uint32_t fit = (0xFF - mine) / 16;
  if (n <= fit) {
    mine += 16 * n;
    return;
  }
  n -= fit + 1;
  const uint32_t overflows = 1 + n / 7;
  mine = 0x90 + 16 * (n % 7);
  other = overflows < 32 ? other >> overflows : 0;
}

// The table entry of the next literal code, chosen by litAvg.
inline uint32_t LiteralEntry(uint32_t litAvg, uint64_t bits) {
  if (litAvg > kLitH4) return kH4.entry[bits >> kH4.kShift];
  if (litAvg > kLitH3) return kH3.entry[bits >> kH3.kShift];
  if (litAvg > kLitH2) return kH2.entry[bits >> kH2.kShift];
  if (litAvg > kLitH1) return kH1.entry[bits >> kH1.kShift];
  return kH0.entry[bits >> kH0.kShift];
}

// State of a run of raw-mode literals (see RawLiterals).
struct tLiteralRun {
  uint64_t bits;
  const uint8_t* inPtr;
  uint32_t avail, steps;
  uint32_t litAvg, litWeight, matchWeight;
  uint32_t wpos;
};

// Raw-mode steps while they are literals, at most r.steps of them: the busiest loop for
// poorly compressible data, kept apart so that its state stays in registers. A raw-mode
// step uses at most 29 bits and a literal at most 12, so after a top-up of the bit buffer
// to 56 bits two steps can follow; the weights, which nothing in raw mode reads, are
// brought up to date once at the end. Every step counts itself off r.steps. True when an
// escape code ends the run (its step goes on after the code), false when the steps are
// used up.
[[gnu::noinline]] bool RawLiterals(tLiteralRun& r, uint8_t* __restrict win, uint16_t* __restrict litTab,
                                   uint8_t* __restrict litNext) {
  uint64_t bits = r.bits;
  const uint8_t* inPtr = r.inPtr;
  uint32_t avail = r.avail, steps = r.steps, litAvg = r.litAvg, wpos = r.wpos;
  const uint32_t wposAtStart = wpos;
  bool escape = false;
  // One literal; false at the escape code.
  auto literal = [&]() -> bool {
    const uint32_t e = LiteralEntry(litAvg, bits);
    bits <<= e & 63;
    avail -= e & 63;
    const uint32_t v = e >> 6;
    if (v == 0) return false;
    const uint32_t place = v - 1;  // 256 gives place 255
    litAvg += place;
    litAvg -= litAvg >> 8;
    win[wpos++] = uint8_t(Bump(litTab, litNext, place, 0xA1));
    return true;
  };
  while (steps > 0) {
    --steps;
    TopUp(bits, avail, inPtr);
    if (!literal()) {
      escape = true;
      break;
    }
    if (steps == 0) break;
    --steps;
    if (!literal()) {
      escape = true;
      break;
    }
  }
  AddWeights(r.litWeight, r.matchWeight, wpos - wposAtStart);
  r.bits = bits, r.inPtr = inPtr, r.avail = avail, r.steps = steps, r.litAvg = litAvg, r.wpos = wpos;
  return escape;
}

}  // namespace

// ---------------------------------------------------------------------------------------

struct tRar15Decoder::tWork {
  // Scalar part of the adaptive model; copied into a local for the decoding loop so the
  // compiler can keep it in registers (window stores would otherwise alias it).
  struct tModel {
    uint32_t wpos;
    uint32_t hist;  // valid history bytes, at most 65536
    uint32_t litAvg, lzAvg, shortAvg, longAvg, closeAvg;
    uint32_t litWeight, matchWeight;
    uint32_t litRun;
    uint32_t altShort;
    uint32_t farLimit;
    uint32_t ring[4];
    uint32_t ringPos;
    uint32_t lastDist, lastLen;
  };

  uint8_t win[kWinSize];
  uint16_t litTab[256], lzTab[256], flagTab[256];
  uint8_t litNext[256], lzNext[256], flagNext[256];
  uint8_t nearList[256];
  tModel model;
  bool broken;  // the last entry failed: the solid state is not usable
  uint8_t in[kInSize + kInPad];

  void Fresh();
  int Decode(tRar15Io& io, uint64_t unpackedSize);
};

void tRar15Decoder::tWork::Fresh() {
  // The window is not cleared: nothing before `hist` is ever read.
  for (uint32_t i = 0; i < 256; ++i) {
    litTab[i] = uint16_t(i << 8);
    lzTab[i] = uint16_t(i << 8);
    flagTab[i] = uint16_t(((256 - i) & 0xFF) << 8);
    nearList[i] = uint8_t(i);
  }
  std::memset(litNext, 0, sizeof litNext);
  std::memset(flagNext, 0, sizeof flagNext);
  Rescale(lzTab, lzNext);
  model = tModel{};
  model.litAvg = 0x3500;
  model.litWeight = 0x80;
  model.matchWeight = 0x80;
  model.farLimit = 0x2001;
  broken = false;
}

int tRar15Decoder::tWork::Decode(tRar15Io& io, const uint64_t unpackedSize) {
  tModel m = model;
  // The entry ends when the write position reaches endPos.
  uint64_t endPos = m.wpos + unpackedSize;
  // Valid history starts at window position histFloor: a match may reach back to it.
  uint32_t histFloor = m.wpos - m.hist;

  // Bit input: dataEnd bytes of in[] are valid. `bits` holds the next `avail` bits, the
  // first in bit 63, and is shifted as they are used; at the start of each step it is
  // topped up to at least 56 bits (a step uses at most 45) from inPtr, the first byte not
  // yet in it. The load for that does not wait for the bits the previous step used.
  uint64_t bits = 0;
  uint32_t avail = 0;
  const uint8_t* inPtr = in;
  auto bitPos = [&]() -> uint32_t { return uint32_t(inPtr - in) * 8 - avail; };
  uint32_t dataEnd = 0;
  bool endSeen = false;

  // Unused flag bits from bit 31 down, followed by a one bit that marks where they end:
  // only the marker left means the flag byte is used up.
  constexpr uint32_t kFlagsEmpty = 0x80000000u;
  uint32_t flags = kFlagsEmpty;
  bool rawMode = false;
  uint32_t repeats = 0;

  uint32_t pending = m.wpos;  // first window byte not yet written
  uint32_t stepsLeft = kProgressSteps;

  auto peek16 = [&]() -> uint32_t { return uint32_t(bits >> 48); };
  auto skip = [&](uint32_t n) {
    bits <<= n;
    avail -= n;
  };
  auto getbits = [&](uint32_t n) -> uint32_t {
    const uint32_t v = uint32_t(bits >> (64 - n));
    skip(n);
    return v;
  };
  auto decode = [&](const auto& c) -> uint32_t {
    const uint32_t e = c.entry[bits >> c.kShift];
    skip(e & 63);
    return e >> 6;
  };

  auto refill = [&]() -> bool {
    const uint32_t consumed = bitPos() >> 3;
    if (consumed > dataEnd) return false;
    if (consumed > 0) {
      std::memmove(in, in + consumed, dataEnd - consumed);
      dataEnd -= consumed;
      inPtr -= consumed;
    }
    while (!endSeen && dataEnd < kInMargin) {
      const int32_t room = int32_t(kInSize - dataEnd);
      const int32_t got = io.ReadPacked(in + dataEnd, room);
      if (got < 0 || got > room) return false;
      if (got == 0) {
        endSeen = true;
        std::memset(in + dataEnd, 0, kInPad);
      } else {
        dataEnd += uint32_t(got);
      }
    }
    return true;
  };

  auto flush = [&]() -> bool {
    while (pending < m.wpos) {
      const uint32_t piece = std::min(m.wpos - pending, kMaxPiece);
      if (io.WriteUnpacked(win + pending, int32_t(piece)) != int32_t(piece)) return false;
      pending += piece;
    }
    return true;
  };

  // Keeps the last kHistMax bytes, at the front of the window. Everything must be flushed.
  auto slide = [&]() {
    const uint32_t shift = m.wpos - kHistMax;
    std::memmove(win, win + shift, kHistMax);
    m.wpos = pending = kHistMax;
    histFloor = histFloor > shift ? histFloor - shift : 0;
    endPos -= shift;
  };

  auto emitLiteral = [&](uint32_t place) {
    m.litAvg += place;
    m.litAvg -= m.litAvg >> 8;
    AddWeight(m.litWeight, m.matchWeight);
    win[m.wpos++] = uint8_t(Bump(litTab, litNext, place, 0xA1));
  };

  auto copy = [&](uint32_t dist, uint32_t len) -> bool {
    if (len == 0) return true;
    // dist - 1 wraps for dist 0, which fails as well.
    if (dist - 1 >= m.wpos - histFloor || m.wpos + uint64_t(len) > endPos) return false;
    uint8_t* d = win + m.wpos;
    const uint8_t* s = d - dist;
    if (dist >= 8) {
      // Each word reads only bytes written before it, as a byte-by-byte copy would. Most
      // matches take the first two words alone, without a loop to mispredict.
      std::memcpy(d, s, 8);
      std::memcpy(d + 8, s + 8, 8);
      for (uint32_t i = 16; i < len; i += 8) std::memcpy(d + i, s + i, 8);
    } else {
      for (uint32_t i = 0; i < len; ++i) d[i] = s[i];
    }
    m.wpos += len;
    return true;
  };

  auto decodeLiteral = [&]() -> uint32_t {
    const uint32_t e = LiteralEntry(m.litAvg, bits);
    skip(e & 63);
    return e >> 6;
  };
  auto decodeDistance = [&]() -> uint32_t {
    if (m.lzAvg > kDistH2) return decode(kH2);
    if (m.lzAvg > kDistH1) return decode(kH1);
    return decode(kH0);
  };

  auto push = [&](uint32_t dist) {
    m.ring[m.ringPos] = dist;
    m.ringPos = (m.ringPos + 1) & 3;
  };

  // 0 or 1; -1 when the flag byte decodes to the invalid position 256.
  auto flagBit = [&]() -> int {
    if (flags == kFlagsEmpty) {
      const uint32_t p = decode(kH2);
      if (p > 255) return -1;
      flags = Bump(flagTab, flagNext, p, 0xFF) << 24 | 1u << 23;
    }
    const int bit = int(flags >> 31);
    flags <<= 1;
    return bit;
  };

  auto shortMatch = [&]() -> bool {
    m.litRun = 0;
    if (repeats == 2) {
      if (getbits(1) == 1) return copy(m.lastDist, m.lastLen);
      repeats = 0;
    }
    const uint32_t variant = (m.shortAvg < 37 ? 0 : 2) + m.altShort;
    const uint32_t e = kSelectors[variant][peek16() >> 8];
    skip(e >> 4);
    const uint32_t s = e & 0x0F;

    if (s == 9) {
      ++repeats;
      return copy(m.lastDist, m.lastLen);
    }
    if (s == 14) {
      repeats = 0;
      const uint32_t len = decode(kL2) + 5;
      const uint32_t dist = getbits(15) | 0x8000;
      m.lastDist = dist;
      m.lastLen = len;
      return copy(dist, len);
    }
    if (s >= 10) {
      repeats = 0;
      const uint32_t dist = m.ring[(m.ringPos - (s - 9)) & 3];
      uint32_t len = decode(kL1) + 2;
      if (len == 257 && s == 10) {
        m.altShort ^= 1;
        return true;
      }
      if (dist > 256) ++len;
      if (dist >= m.farLimit) ++len;
      push(dist);
      m.lastDist = dist;
      m.lastLen = len;
      return copy(dist, len);
    }
    repeats = 0;
    m.shortAvg += s;
    m.shortAvg -= m.shortAvg >> 4;
    const uint32_t p = decode(kH2) & 0xFF;
    // The used distance moves up one place (at place 0 this swaps it with itself).
    const uint32_t near = nearList[p];
    const uint32_t up = p - (p > 0);
    nearList[p] = nearList[up];
    nearList[up] = uint8_t(near);
    const uint32_t dist = near + 1;
    const uint32_t len = s + 2;
    push(dist);
    m.lastDist = dist;
    m.lastLen = len;
    return copy(dist, len);
  };

  auto longMatch = [&]() -> bool {
    m.litRun = 0;
    AddWeight(m.matchWeight, m.litWeight);
    const uint32_t oldLongAvg = m.longAvg;
    uint32_t raw;
    if (m.longAvg >= 122) {
      raw = decode(kL2);
    } else if (m.longAvg >= 64) {
      raw = decode(kL1);
    } else {
      const uint32_t x = peek16();
      if (x < 0x100) {  // eight zero bits, then the value in 8 bits
        raw = x;
        skip(16);
      } else {  // unary: leading zeros, then a one
        raw = uint32_t(std::countl_zero(uint16_t(x)));
        skip(raw + 1);
      }
    }
    m.longAvg += raw;
    m.longAvg -= m.longAvg >> 5;

    const uint32_t p = decodeDistance();
    m.lzAvg += p;  // 256 included, unmasked
    m.lzAvg -= m.lzAvg >> 8;
    const uint32_t high = Bump(lzTab, lzNext, p & 0xFF, 0xFF);
    const uint32_t dist = (high << 7) | getbits(7);

    // Without branches, which would go either way at random: raw lengths 1 and 4 leave
    // closeAvg alone, 0 at a close distance raises it, anything else lowers it.
    const uint32_t oldCloseAvg = m.closeAvg;
    const uint32_t raised = (m.closeAvg + 1) - ((m.closeAvg + 1) >> 8);
    const uint32_t lowered = m.closeAvg - (m.closeAvg > 0);
    const uint32_t changed = raw == 0 && dist <= m.farLimit ? raised : lowered;
    m.closeAvg = raw != 1 && raw != 4 ? changed : m.closeAvg;

    uint32_t len = raw + 3 + (dist >= m.farLimit) + (dist <= 256 ? 8 : 0);

    m.farLimit = (oldCloseAvg > 0xB0 || (m.litAvg >= 0x2A00 && oldLongAvg < 0x40)) ? 0x7F00 : 0x2001;

    push(dist);
    m.lastDist = dist;
    m.lastLen = len;
    return copy(dist, len);
  };

  // Between two checkpoints run at most `budget` steps, a number chosen so that none of
  // them can need a refill, a flush, a progress call or the end-of-input test, and none
  // can start after the entry's last byte.
  uint32_t budget = 0;
  uint32_t granted = 0;
  auto checkpoint = [&]() -> bool {
    stepsLeft -= granted;
    if (stepsLeft == 0) {
      io.DecodeProgress();
      stepsLeft = kProgressSteps;
    }
    if (m.wpos - pending >= kFlushAt && !flush()) return false;
    if (m.wpos >= kSlideAt) {
      if (!flush()) return false;
      slide();
    }
    if (!endSeen && (bitPos() >> 3) + kInMargin > dataEnd && !refill()) return false;
    // Steps may start up to `limit`: before the end is seen, what they load must be there;
    // after it, the zero padding serves for peeking and only consuming past the data fails.
    const uint32_t pos = bitPos();
    const uint32_t limit = endSeen ? dataEnd * 8 : (dataEnd - kLoadAhead) * 8;
    if (pos > limit) return false;  // ran past the packed data
    const uint32_t safe = (limit - pos) / kStepBits + 1;
    const uint32_t beforeEnd = uint32_t(std::min<uint64_t>((endPos - m.wpos) / kStepBytes, kMaxBudget));
    budget = std::min({safe, stepsLeft, std::max(beforeEnd, 1u)});
    granted = budget;
    return true;
  };

  for (;;) {
    if (budget == 0) [[unlikely]] {
      if (m.wpos >= endPos) break;
      if (!checkpoint()) return -1;
    }
    if (rawMode) {
      tLiteralRun run{bits, inPtr, avail, budget, m.litAvg, m.litWeight, m.matchWeight, m.wpos};
      const bool escape = RawLiterals(run, win, litTab, litNext);
      bits = run.bits, inPtr = run.inPtr, avail = run.avail, budget = run.steps;
      m.litAvg = run.litAvg, m.litWeight = run.litWeight, m.matchWeight = run.matchWeight, m.wpos = run.wpos;
      if (!escape) continue;  // the budget is spent
      // The escape code: leave raw mode, or a short match.
      if (getbits(1) == 1) {
        rawMode = false;
        m.litRun = 0;
        continue;
      }
      const uint32_t len = getbits(1) == 1 ? 4 : 3;
      const uint32_t d = decode(kH2);
      const uint32_t dist = (d << 5) | getbits(5);
      if (!copy(dist, len)) return -1;
      continue;
    }

    --budget;
    TopUp(bits, avail, inPtr);

    // Flag prefix: 1 / 01 name literal and long match (the heavier one gets the single
    // bit, literals on a tie), 00 a short match.
    int bit = flagBit();
    if (bit < 0) return -1;
    bool literal;
    if (bit == 1) {
      literal = m.matchWeight <= m.litWeight;
    } else {
      bit = flagBit();
      if (bit < 0) return -1;
      if (bit == 0) {
        if (!shortMatch()) return -1;
        continue;
      }
      literal = m.matchWeight > m.litWeight;
    }

    if (literal) {
      const uint32_t place = decodeLiteral() & 0xFF;  // 256 is place 0
      if (m.litRun >= 16 && flags == kFlagsEmpty) rawMode = true;  // from the next step on
      ++m.litRun;
      emitLiteral(place);
    } else if (!longMatch()) {
      return -1;
    }
  }
  if (bitPos() > dataEnd * 8) return -1;  // the last step ran past the packed data
  if (!flush()) return -1;
  m.hist = std::min(m.wpos - histFloor, kHistMax);
  model = m;
  return 0;
}

// ---------------------------------------------------------------------------------------

// make_unique value-initialises the work area, so the window starts zeroed.
tRar15Decoder::tRar15Decoder() : work_(std::make_unique<tWork>()) { work_->Fresh(); }

tRar15Decoder::~tRar15Decoder() = default;

int tRar15Decoder::DecodeEntry(tRar15Io& io, uint64_t unpackedSize, bool continueSolid) {
  tWork& w = *work_;
  if (!continueSolid) w.Fresh();
  if (unpackedSize == 0) return 0;  // nothing to produce; the state is left as it is
  if (w.broken) return -1;          // a failed entry leaves no usable solid state
  w.broken = true;
  const int rc = w.Decode(io, unpackedSize);
  w.broken = rc != 0;
  return rc;
}
