#include "Rar15Encoder.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "Rar15MatchFinder.h"

namespace {

// ---- Fixed codes ------------------------------------------------------------------------

enum eCode { cdL1, cdL2, cdH0, cdH1, cdH2, cdH3, cdH4, cdCount };

// Number of code words of each length 0..12; symbols take them in order (canonical codes).
constexpr uint16_t kLengthCounts[cdCount][13] = {
    {0, 0, 2, 1, 2, 2, 4, 5, 4, 4, 8, 0, 224},     // L1
    {0, 0, 0, 5, 2, 2, 4, 5, 4, 4, 8, 2, 220},     // L2
    {0, 0, 0, 0, 8, 8, 8, 9, 0, 0, 0, 0, 224},     // H0
    {0, 0, 0, 0, 0, 4, 40, 16, 16, 4, 0, 47, 130}, // H1
    {0, 0, 0, 0, 0, 2, 5, 46, 64, 116, 24, 0, 0},  // H2
    {0, 0, 0, 0, 0, 0, 2, 14, 202, 33, 6, 0, 0},   // H3
    {0, 0, 0, 0, 0, 0, 0, 0, 255, 2, 0, 0, 0},     // H4
};

struct tCodeTable {
  uint16_t Bits[257];
  uint8_t Len[257];
};

// Selector codes: left-aligned 8-bit patterns and lengths, tables A and B.
constexpr uint8_t kSelPattern[2][15] = {
    {0x00, 0xA0, 0xD0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF, 0xC0, 0x80, 0x90, 0x98, 0x9C, 0xB0},
    {0x00, 0x40, 0x60, 0xA0, 0xD0, 0xE0, 0xF0, 0xF8, 0xFC, 0xC0, 0x80, 0x90, 0x98, 0x9C, 0xB0}};
constexpr uint8_t kSelLength[2][15] = {{1, 3, 4, 4, 5, 6, 7, 8, 8, 4, 4, 5, 6, 6, 4},
                                       {2, 3, 3, 3, 4, 4, 5, 6, 6, 4, 4, 5, 6, 6, 4}};
// The symbol that is one bit longer in the alternative variant, where its other half is 14.
constexpr int kSelSplit[2] = {1, 3};

struct tTables {
  tCodeTable Codes[cdCount];
  tRar15CodeWord Selectors[2][2][15];  // [table B][alternative][symbol]
  uint8_t ExplicitLength[256];         // long-match lengths while longAvg < 64

  tTables() {
    for (int raw = 0; raw < 256; ++raw) ExplicitLength[raw] = uint8_t(raw < 8 ? raw + 1 : 16);
    for (int c = 0; c < cdCount; ++c) {
      uint32_t code = 0;
      int symbol = 0;
      for (int len = 1; len <= 12; ++len) {
        code <<= 1;
        for (int k = 0; k < kLengthCounts[c][len]; ++k, ++symbol, ++code) {
          Codes[c].Bits[symbol] = uint16_t(code);
          Codes[c].Len[symbol] = uint8_t(len);
        }
      }
      for (; symbol < 257; ++symbol) Codes[c].Bits[symbol] = 0, Codes[c].Len[symbol] = 0;
    }
    for (int b = 0; b < 2; ++b)
      for (int alt = 0; alt < 2; ++alt)
        for (int s = 0; s < 15; ++s) {
          int len = kSelLength[b][s];
          if (s == kSelSplit[b]) len += alt;
          if (s == 14 && !alt) len = 0;
          Selectors[b][alt][s] = {uint16_t(len ? kSelPattern[b][s] >> (8 - len) : 0), uint8_t(len)};
        }
  }
};

const tTables& Tables() {
  static const tTables tables;
  return tables;
}

// ---- Self-organising tables, with the inverse map the encoder needs ----------------------

struct tOrderTable {
  uint16_t Tab[256];  // value << 8 | usage counter, most used first
  uint8_t Next[256];  // Next[c]: first position of counter group c
  uint8_t Pos[256];   // where each value stands now

  void Rescale() {
    for (int i = 0; i < 256; ++i) Tab[i] = uint16_t((Tab[i] & 0xFF00) | (7 - (i >> 5)));
    std::fill(std::begin(Next), std::end(Next), 0);
    for (int c = 0; c < 7; ++c) Next[c] = uint8_t((7 - c) * 32);
  }
  void Init(int (*valueAt)(int), bool rescale) {
    std::fill(std::begin(Next), std::end(Next), 0);
    for (int i = 0; i < 256; ++i) {
      Tab[i] = uint16_t(valueAt(i) << 8);
      Pos[valueAt(i)] = uint8_t(i);
    }
    if (rescale) Rescale();
  }
  // The entry at p is used: it moves to the front of its counter group, counter + 1.
  void Bump(unsigned p, unsigned limit) {
    uint16_t e;
    unsigned q;
    for (;;) {
      e = Tab[p];
      const unsigned c = e & 0xFF;
      q = Next[c];
      Next[c] = uint8_t(Next[c] + 1);
      if (c + 1 > limit) {
        Rescale();
        continue;
      }
      break;
    }
    const uint16_t other = Tab[q];
    Tab[p] = other;
    Tab[q] = uint16_t(e + 1);
    Pos[other >> 8] = uint8_t(p);
    Pos[e >> 8] = uint8_t(q);
  }
};

// ---- Bit output --------------------------------------------------------------------------

class tBitWriter {
 public:
  std::vector<uint8_t> Bytes;
  uint64_t Flushed = 0;  // bytes already handed on

  void Put(uint32_t bits, unsigned len) {
    acc_ = acc_ << len | bits;
    count_ += len;
    if (count_ >= 32) {
      count_ -= 32;
      const uint32_t w = uint32_t(acc_ >> count_);
      const std::size_t at = Bytes.size();
      Bytes.resize(at + 4);
      uint8_t* out = Bytes.data() + at;
      out[0] = uint8_t(w >> 24), out[1] = uint8_t(w >> 16), out[2] = uint8_t(w >> 8), out[3] = uint8_t(w);
    }
  }
  // Zero bits: at least 16 after the last code, then up to a byte boundary. A decoder needs
  // none of them, but some read ahead and fail on a stream that ends right after its codes.
  void Pad() {
    Put(0, 16);
    Put(0, (8 - count_ % 8) % 8);
    while (count_ >= 8) {
      count_ -= 8;
      Bytes.push_back(uint8_t(acc_ >> count_));
    }
  }
  void Restart() {
    Bytes.clear();
    Flushed = 0;
    acc_ = 0;
    count_ = 0;
  }

 private:
  uint64_t acc_ = 0;
  unsigned count_ = 0;
};

enum eKind : uint8_t { kNone, kRepeat, kAgain, kNear, kRing, kLong, kFar };

struct tChoice {
  eKind Kind = kNone;
  uint8_t RingAge = 0;  // 1..4 for kRing
  uint32_t Dist = 0, Len = 0;
  int32_t Score = 0;    // bits saved against literals, 1/16 bit
};

constexpr uint32_t kMaxItem = 266;
constexpr std::size_t kLookahead = kMaxItem + 2;  // the longest item, one position further
constexpr uint32_t kRawMaxDist = 8223;
// A match this long ends the search: longer ones save little more.
constexpr uint32_t kNiceLength = 64;
// With a match this long in hand, the look-ahead searches a quarter of the chain.
constexpr uint32_t kGoodLength = 8;
// Raw lengths 0 at distances up to farLimit feed closeAvg. Kept at or below this value, the
// farLimit rule has one reading that independent decoders share.
constexpr uint32_t kCloseAvgCeiling = 0x40;

[[noreturn]] void Broken(const char* what) {
  throw std::logic_error(std::string("RAR 1.5 encoder invariant broken: ") + what);
}

}  // namespace

// ---- The encoder state: a mirror of the decoder's, plus what choosing needs ----------------

struct tRar15Encoder::tState {
  tRar15EncoderOptions Opt;
  tRar15EncoderStats Stats;
  tRar15MatchFinder Finder;
  const tTables& T = Tables();

  // Carried across the entries of a solid group.
  tOrderTable Lit, Lz, Flag;
  uint8_t NearList[256], NearPos[256];
  uint32_t LitAvg, LzAvg, ShortAvg, LongAvg, CloseAvg, LitWeight, MatchWeight, LitRun;
  int LitCodeNow;  // the literal code LitAvg selects
  uint32_t AltShort, FarLimit;
  uint32_t Ring[4], RingPos, LastDist, LastLen;
  uint32_t RecentDist[5];  // the distinct non-zero values of LastDist and Ring
  unsigned RecentCount;
  uint32_t Hist;
  int32_t AvgLit16;  // running literal code length, 1/16 bit (estimate only)

  // Per entry.
  unsigned FlagLeft = 0, Repeats = 0;
  bool RawMode = false;
  bool HoleOpen = false;  // a flag byte's code is owed; later codes wait in Queue
  unsigned FlagValue = 0, FlagCount = 0;
  struct tQueued {
    uint32_t Bits;
    uint32_t Len;
  };
  std::array<tQueued, 64> Queue;
  unsigned Queued = 0;
  tBitWriter Out;
  uint64_t Left = 0;

  explicit tState(tRar15EncoderOptions o) : Opt(o) { Reset(); }

  void Reset() {
    Lit.Init([](int i) { return i; }, false);
    Lz.Init([](int i) { return i; }, true);
    Flag.Init([](int i) { return (256 - i) & 0xFF; }, false);
    for (int i = 0; i < 256; ++i) NearList[i] = NearPos[i] = uint8_t(i);
    LitAvg = 0x3500;
    ChooseLitCode();
    LzAvg = ShortAvg = LongAvg = CloseAvg = 0;
    LitWeight = MatchWeight = 0x80;
    LitRun = AltShort = 0;
    FarLimit = 0x2001;
    Ring[0] = Ring[1] = Ring[2] = Ring[3] = 0;
    RingPos = LastDist = LastLen = 0;
    RecentCount = 0;
    Hist = 0;
    AvgLit16 = 9 * 16;
    Finder.Forget();
  }

  // ---- Writing codes, with the hole of an open flag byte --------------------------------

  void Emit(uint32_t bits, unsigned len) {
    if (HoleOpen) {
      if (Queued == Queue.size()) Broken("flag queue overflow");
      Queue[Queued++] = {bits, len};
    } else {
      Out.Put(bits, len);
    }
  }
  void PutCode(int code, unsigned symbol) {
    Emit(T.Codes[code].Bits[symbol], T.Codes[code].Len[symbol]);
  }

  // A decoder reads a flag byte exactly when it needs a bit and has none left, so its code
  // goes where the first bit is needed while its value is known only after eight bits.
  void FlagBit(unsigned bit) {
    if (FlagLeft == 0) {
      HoleOpen = true;
      FlagValue = FlagCount = 0;
      FlagLeft = 8;
      ++Stats.FlagBytes;
    }
    --FlagLeft;
    FlagValue = FlagValue << 1 | bit;
    if (++FlagCount == 8) CloseFlag(FlagValue);
  }
  void CloseFlag(unsigned value) {
    const unsigned p = Flag.Pos[value];
    HoleOpen = false;
    PutCode(cdH2, p);
    for (unsigned i = 0; i < Queued; ++i) Out.Put(Queue[i].Bits, Queue[i].Len);
    Queued = 0;
    Flag.Bump(p, 0xFF);
  }

  enum eFlagKind { fkLiteral, fkLong, fkShort };
  void Flags(eFlagKind kind) {
    if (kind == fkShort) {
      FlagBit(0);
      FlagBit(0);
    } else if ((kind == fkLong) == (MatchWeight > LitWeight)) {
      FlagBit(1);
    } else {
      FlagBit(0);
      FlagBit(1);
    }
  }

  // ---- Model helpers --------------------------------------------------------------------

  int LitCode() const { return LitCodeNow; }
  void ChooseLitCode() {
    LitCodeNow = LitAvg > 0x75FF ? cdH4 : LitAvg > 0x5DFF ? cdH3 : LitAvg > 0x35FF ? cdH2
                 : LitAvg > 0x0DFF ? cdH1 : cdH0;
  }
  int DistCode() const { return LzAvg > 0x28FF ? cdH2 : LzAvg > 0x06FF ? cdH1 : cdH0; }
  const tRar15CodeWord* Selectors() const { return T.Selectors[ShortAvg >= 37][AltShort]; }

  void Advance(uint32_t n) {
    Hist = std::min<uint32_t>(Hist + n, 65536);
    Finder.Advance(n);
    Left -= n;
    NextValid = NextValid && n == 1;
  }
  void CheckMatch(uint32_t dist, uint32_t len) const {
    if (dist == 0 || dist > Hist || dist > 65535 || len == 0 || len > Left) Broken("match range");
  }
  void Push(uint32_t dist) {
    Ring[RingPos] = dist;
    RingPos = (RingPos + 1) & 3;
  }
  void SetLast(uint32_t dist, uint32_t len) {
    LastDist = dist;
    LastLen = len;
    // Every item that changes the ring also sets these.
    const uint32_t recent[5] = {LastDist, Ring[0], Ring[1], Ring[2], Ring[3]};
    RecentCount = 0;
    for (uint32_t d : recent)
      if (d != 0 && std::find(RecentDist, RecentDist + RecentCount, d) == RecentDist + RecentCount)
        RecentDist[RecentCount++] = d;
  }

  // ---- Items, each updating the model in the decoder's order -----------------------------

  void LiteralUpdate(unsigned p, unsigned codeLen) {
    AvgLit16 += (int32_t(codeLen * 16) - AvgLit16) / 20;
    LitAvg += p;
    LitAvg -= LitAvg >> 8;
    ChooseLitCode();
    LitWeight += 16;
    if (LitWeight > 0xFF) {
      LitWeight = 0x90;
      MatchWeight >>= 1;
    }
    Lit.Bump(p, 0xA1);
    Advance(1);
  }

  void Literal(uint8_t byte) {
    Flags(fkLiteral);
    const int code = LitCode();
    const unsigned p = Lit.Pos[byte];
    PutCode(code, p);
    // Seventeen literals in a row switch a decoder to raw mode once a flag byte is used up.
    if (LitRun >= 16 && FlagLeft == 0) {
      RawMode = true;
      ++Stats.RawEntries;
    }
    ++LitRun;
    ++Stats.Literals;
    LiteralUpdate(p, T.Codes[code].Len[p]);
  }

  void RawLiteral(uint8_t byte) {
    const int code = LitCode();
    const unsigned p = Lit.Pos[byte];
    PutCode(code, p + 1);
    ++Stats.RawLiterals;
    LiteralUpdate(p, T.Codes[code].Len[p + 1]);
  }

  void RawExit() {
    PutCode(LitCode(), 0);
    Emit(1, 1);
    RawMode = false;
    LitRun = 0;
    ++Stats.RawExits;
  }

  void RawMatch(uint32_t dist, uint32_t len) {
    CheckMatch(dist, len);
    PutCode(LitCode(), 0);
    Emit(0, 1);
    Emit(len == 4, 1);
    PutCode(cdH2, dist >> 5);
    Emit(dist & 31, 5);
    ++Stats.RawMatches;
    Advance(len);
  }

  void ShortHead(unsigned selector) {
    Flags(fkShort);
    LitRun = 0;
    if (Repeats == 2) {
      Emit(0, 1);
      Repeats = 0;
    }
    const tRar15CodeWord w = Selectors()[selector];
    if (w.Length == 0) Broken("selector 14 outside the alternative codes");
    Emit(w.Bits, w.Length);
  }

  void RepeatBit() {
    CheckMatch(LastDist, LastLen);
    Flags(fkShort);
    LitRun = 0;
    Emit(1, 1);
    ++Stats.Repeat;
    Advance(LastLen);
  }

  void Again() {
    CheckMatch(LastDist, LastLen);
    ShortHead(9);
    ++Repeats;
    ++Stats.Again;
    Advance(LastLen);
  }

  void Near(uint32_t dist, uint32_t len) {
    CheckMatch(dist, len);
    ShortHead(len - 2);
    Repeats = 0;
    ShortAvg += len - 2;
    ShortAvg -= ShortAvg >> 4;
    const unsigned p = NearPos[dist - 1];
    PutCode(cdH2, p);
    if (p > 0) {
      const uint8_t used = NearList[p], above = NearList[p - 1];
      NearList[p] = above;
      NearList[p - 1] = used;
      NearPos[above] = uint8_t(p);
      NearPos[used] = uint8_t(p - 1);
    }
    Push(dist);
    SetLast(dist, len);
    ++Stats.Near;
    Advance(len);
  }

  void RingReuse(unsigned age, uint32_t len) {
    const uint32_t dist = Ring[(RingPos - age) & 3];
    CheckMatch(dist, len);
    const uint32_t bonus = (dist > 256) + (dist >= FarLimit);
    ShortHead(9 + age);
    Repeats = 0;
    PutCode(cdL1, len - 2 - bonus);
    Push(dist);
    SetLast(dist, len);
    ++Stats.Ring[age - 1];
    Advance(len);
  }

  void Toggle() {
    ShortHead(10);
    Repeats = 0;
    PutCode(cdL1, 255);
    AltShort ^= 1;
    ++Stats.Toggle;
  }

  void Far(uint32_t dist, uint32_t len) {
    CheckMatch(dist, len);
    ShortHead(14);
    Repeats = 0;
    PutCode(cdL2, len - 5);
    Emit(dist & 0x7FFF, 15);
    SetLast(dist, len);  // a far match does not enter the ring
    ++Stats.Far;
    Advance(len);
  }

  void Long(uint32_t dist, uint32_t len) {
    CheckMatch(dist, len);
    Flags(fkLong);
    LitRun = 0;
    MatchWeight += 16;
    if (MatchWeight > 0xFF) {
      MatchWeight = 0x90;
      LitWeight >>= 1;
    }
    const uint32_t oldLongAvg = LongAvg;
    const uint32_t raw = len - 3 - (dist >= FarLimit) - 8 * (dist <= 256);
    if (raw > 255) Broken("long match length");
    if (LongAvg >= 122) {
      PutCode(cdL2, raw);
      ++Stats.LongL2;
    } else if (LongAvg >= 64) {
      PutCode(cdL1, raw);
      ++Stats.LongL1;
    } else if (raw < 8) {
      Emit(1, raw + 1);  // raw zero bits, then a one
      ++Stats.LongExplicitShort;
    } else {
      Emit(raw, 16);     // eight zero bits, then the length
      ++Stats.LongExplicitByte;
    }
    LongAvg += raw;
    LongAvg -= LongAvg >> 5;
    const unsigned p = Lz.Pos[dist >> 7];
    PutCode(DistCode(), p);
    LzAvg += p;
    LzAvg -= LzAvg >> 8;
    Lz.Bump(p, 0xFF);
    Emit(dist & 0x7F, 7);
    const uint32_t oldCloseAvg = CloseAvg;
    if (raw != 1 && raw != 4) {
      if (raw == 0 && dist <= FarLimit) {
        CloseAvg += 1;
        CloseAvg -= CloseAvg >> 8;
      } else if (CloseAvg > 0) {
        CloseAvg -= 1;
      }
    }
    if (CloseAvg > kCloseAvgCeiling) Broken("closeAvg above its ceiling");
    FarLimit = (oldCloseAvg > 0xB0 || (LitAvg >= 0x2A00 && oldLongAvg < 0x40)) ? 0x7F00 : 0x2001;
    Push(dist);
    SetLast(dist, len);
    ++Stats.Long;
    Advance(len);
  }

  void EndOfEntry() {
    if (HoleOpen) {
      // The decoder never reads the bits after the last item: take the cheapest byte that
      // starts with the ones written. Its bump still counts, as the table carries over.
      const unsigned free = 8 - FlagCount;
      unsigned best = FlagValue << free;
      for (unsigned t = 1; t < (1u << free); ++t) {
        const unsigned v = FlagValue << free | t;
        if (Flag.Pos[v] < Flag.Pos[best]) best = v;
      }
      CloseFlag(best);
    }
    Out.Pad();
  }

  // ---- Choosing ----------------------------------------------------------------------------

  // Candidates at `ahead` (0 or 1) bytes past the current position: first the recent
  // distances (the only source of 2-byte matches, and cheap to code), then the hash chain.
  struct tCandidates {
    tRar15Match List[tRar15MatchFinder::kMaxCandidates + 5];
    std::size_t Recent = 0, Count = 0;
  };
  void Gather(std::size_t ahead, int depth, tCandidates& c) {
    const uint32_t maxDist = std::min<uint32_t>(Hist, tRar15MatchFinder::kMaxDist);
    const uint32_t maxLen = uint32_t(std::min<uint64_t>(kMaxItem, Left - ahead));
    const uint8_t* cur = Finder.Here() + ahead;
    std::size_t n = 0;
    uint32_t longest = 0;
    for (unsigned i = 0; i < RecentCount && maxLen >= 2; ++i) {
      const uint32_t d = RecentDist[i];
      if (d > maxDist || cur[0] != cur[-int64_t(d)] || cur[1] != cur[1 - int64_t(d)]) continue;
      const uint32_t len = Finder.MatchLength(ahead, d, maxLen);
      c.List[n++] = {d, len};
      longest = std::max(longest, len);
    }
    c.Recent = n;
    // A recent distance codes more cheaply than a new one of the same length.
    if (longest < kNiceLength)
      n += Finder.Search(ahead, maxDist, maxLen, std::max<uint32_t>(3, longest + 1), kNiceLength,
                         depth, c.List + n);
    c.Count = n;
  }

  // Candidates at the current position and, after a look-ahead, at the next one.
  tCandidates CandBuffers[2];
  tCandidates* Cands = &CandBuffers[0];
  tCandidates* NextCands = &CandBuffers[1];
  bool NextValid = false;

  // The best normal-mode encoding among the candidates, scored against literals.
  tChoice Choose(const tCandidates& c) const {
    tChoice best;
    if (c.Count == 0) return best;
    const int32_t litBits = AvgLit16 + 19;  // a literal's code plus about 1.2 flag bits
    const unsigned r = Repeats == 2;
    const tRar15CodeWord* sel = Selectors();
    const uint8_t* l1 = T.Codes[cdL1].Len;
    const uint8_t* h2 = T.Codes[cdH2].Len;
    const uint8_t* hlz = T.Codes[DistCode()].Len;
    const uint8_t* longLen = LongAvg >= 122 ? T.Codes[cdL2].Len : LongAvg >= 64 ? l1 : T.ExplicitLength;
    const unsigned longFlag = MatchWeight > LitWeight ? 1 : 2;
    // Up to this distance a long match needs raw length 1 or more (kCloseAvgCeiling).
    const uint32_t closeLimit = CloseAvg >= kCloseAvgCeiling ? FarLimit : 0;
    // Branch-free: which encoding wins is hard to predict, and mispredictions cost more here
    // than the few extra moves.
    auto consider = [&](eKind kind, uint32_t d, uint32_t len, unsigned costBits, unsigned age) {
      const int32_t score = int32_t(len) * litBits - int32_t(costBits * 16);
      const bool better = score > best.Score;
      best.Score = better ? score : best.Score;
      best.Kind = better ? kind : best.Kind;
      best.RingAge = better ? uint8_t(age) : best.RingAge;
      best.Dist = better ? d : best.Dist;
      best.Len = better ? len : best.Len;
    };
    // The cheap codes for distances used just before.
    for (std::size_t i = 0; i < c.Recent; ++i) {
      const uint32_t d = c.List[i].Dist, n = c.List[i].Len;
      if (d == LastDist && LastLen > 0 && LastLen <= n) {
        if (Repeats == 2) consider(kRepeat, d, LastLen, 3, 0);
        else consider(kAgain, d, LastLen, 2 + sel[9].Length, 0);
      }
      const uint32_t bonus = (d > 256) + (d >= FarLimit);
      for (unsigned age = 1; age <= 4; ++age) {
        if (Ring[(RingPos - age) & 3] != d) continue;
        const uint32_t len = std::min<uint32_t>(n, 257 + bonus - (age == 1));
        if (len < 2 + bonus) continue;
        consider(kRing, d, len, 2 + r + sel[9 + age].Length + l1[len - 2 - bonus], age);
      }
    }
    // Any distance: near, long or far.
    for (std::size_t i = 0; i < c.Count; ++i) {
      const uint32_t d = c.List[i].Dist, n = c.List[i].Len;
      if (d <= 256) {
        const uint32_t len = std::min<uint32_t>(n, 10);
        consider(kNear, d, len, 2 + r + sel[len - 2].Length + h2[NearPos[d - 1]], 0);
      }
      if (d <= 0x7FFF) {
        const uint32_t longBonus = (d >= FarLimit) + 8 * (d <= 256);
        const uint32_t len = std::min<uint32_t>(n, 258 + longBonus);
        if (len >= 3 + longBonus + (d <= closeLimit))
          consider(kLong, d, len, longFlag + longLen[len - 3 - longBonus] + hlz[Lz.Pos[d >> 7]] + 7, 0);
      } else if (n >= 5) {
        const uint32_t len = std::min<uint32_t>(n, 260);
        unsigned cost = T.Codes[cdL2].Len[len - 5] + 15;
        if (AltShort) {
          cost += 2 + r + sel[14].Length;
        } else {
          const tRar15CodeWord* alt = T.Selectors[ShortAvg >= 37][1];
          cost += 2 + r + sel[10].Length + l1[255] + 2 + alt[14].Length;
        }
        consider(kFar, d, len, cost, 0);
      }
    }
    return best;
  }

  void Write(const tChoice& m) {
    switch (m.Kind) {
      case kRepeat: RepeatBit(); break;
      case kAgain: Again(); break;
      case kNear: Near(m.Dist, m.Len); break;
      case kRing: RingReuse(m.RingAge, m.Len); break;
      case kLong: Long(m.Dist, m.Len); break;
      case kFar:
        if (!AltShort) Toggle();
        Far(m.Dist, m.Len);
        break;
      case kNone: break;
    }
  }

  void CurrentCandidates(int depth) {
    if (NextValid) {
      std::swap(Cands, NextCands);
      NextValid = false;
    } else {
      Gather(0, depth, *Cands);
    }
  }

  void Step(uint8_t byte) {
    if (Opt.LiteralsOnly) {
      RawMode ? RawLiteral(byte) : Literal(byte);
      return;
    }
    if (RawMode) {
      CurrentCandidates(Opt.RawModeDepth);
      uint32_t longest = 0;
      for (std::size_t i = 0; i < Cands->Count; ++i) longest = std::max(longest, Cands->List[i].Len);
      tChoice m = longest >= 5 ? Choose(*Cands) : tChoice{};
      if (m.Kind != kNone && m.Len >= 5) {
        RawExit();
        m = Choose(*Cands);
        if (m.Kind != kNone) Write(m);
        else Literal(byte);
        return;
      }
      const int32_t escape = int32_t(T.Codes[LitCode()].Len[0]) + 2 + 5;
      tRar15Match raw{0, 0};
      int32_t rawScore = 0;
      for (std::size_t i = 0; i < Cands->Count; ++i) {
        const uint32_t d = Cands->List[i].Dist, len = std::min<uint32_t>(Cands->List[i].Len, 4);
        if (d > kRawMaxDist || len < 3) continue;
        const int32_t score = int32_t(len) * AvgLit16 - (escape + T.Codes[cdH2].Len[d >> 5]) * 16;
        if (score > rawScore) raw = {d, len}, rawScore = score;
      }
      if (raw.Len) RawMatch(raw.Dist, raw.Len);
      else RawLiteral(byte);
      return;
    }
    CurrentCandidates(Opt.ChainDepth);
    tChoice m = Choose(*Cands);
    if (m.Kind != kNone && Opt.Lazy && m.Len < 32 && Left > 1) {
      Gather(1, m.Len >= kGoodLength ? std::max(1, Opt.ChainDepth / 4) : Opt.ChainDepth, *NextCands);
      NextValid = true;
      const tChoice later = Choose(*NextCands);
      if (later.Kind != kNone && later.Score > m.Score + AvgLit16 + 16) m.Kind = kNone;
    }
    if (m.Kind != kNone) Write(m);
    else Literal(byte);
  }
};

// ---- Public interface ----------------------------------------------------------------------

tRar15Encoder::tRar15Encoder(tRar15EncoderOptions options) : s_(std::make_unique<tState>(options)) {}
tRar15Encoder::~tRar15Encoder() = default;

void tRar15Encoder::Reset() { s_->Reset(); }

const tRar15EncoderStats& tRar15Encoder::Stats() const { return s_->Stats; }

uint64_t tRar15Encoder::EncodeEntry(const tRar15Input& in, uint64_t size, const tRar15Output& out) {
  tState& s = *s_;
  if (size == 0) return 0;
  s.FlagLeft = s.Repeats = 0;
  s.RawMode = s.HoleOpen = s.NextValid = false;
  s.Queued = 0;
  s.Out.Restart();
  s.Left = size;
  uint64_t owed = size;
  constexpr std::size_t kFlushAt = 1 << 16;
  while (s.Left > 0) {
    if (!s.Finder.Fill(in, owed, kLookahead))
      throw std::runtime_error("content ended after " + std::to_string(size - owed) + " of " +
                               std::to_string(size) + " bytes");
    s.Step(*s.Finder.Here());
    if (s.Out.Bytes.size() >= kFlushAt) {
      out(s.Out.Bytes.data(), s.Out.Bytes.size());
      s.Out.Flushed += s.Out.Bytes.size();
      s.Out.Bytes.clear();
    }
  }
  s.EndOfEntry();
  out(s.Out.Bytes.data(), s.Out.Bytes.size());
  const uint64_t packed = s.Out.Flushed + s.Out.Bytes.size();
  s.Out.Bytes.clear();
  return packed;
}

tRar15CodeWord Rar15FixedCode(int code, int symbol) {
  if (code < 0 || code >= cdCount || symbol < 0 || symbol > 256) return {0, 0};
  return {Tables().Codes[code].Bits[symbol], Tables().Codes[code].Len[symbol]};
}

tRar15CodeWord Rar15SelectorCode(bool tableB, bool alternative, int symbol) {
  if (symbol < 0 || symbol > 14) return {0, 0};
  return Tables().Selectors[tableB][alternative][symbol];
}
