#pragma once
// Compressor for RAR 1.5 entries (unpack version 15, methods 0x31-0x35 share one format).
// It keeps its own copy of the decoder's adaptive model and changes it exactly as a decoder
// will when reading each item, so what it writes reads back with any conforming decoder. The
// output also stays inside the range where independent decoders agree: see the comments at
// the rules in Rar15Encoder.cpp.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// Hands out an entry's content in order: the number of bytes placed in buf (1..size), 0 at
// the end. May throw on a read failure.
using tRar15Input = std::function<std::size_t(char* buf, std::size_t size)>;
// Takes packed bytes in order.
using tRar15Output = std::function<void(const uint8_t* data, std::size_t size)>;

struct tRar15EncoderOptions {
  // Hash-chain links followed per position. 32 gives 0.3-1% smaller output on text and
  // programs at about a fifth less speed (bench/PackBench).
  int ChainDepth = 16;
  bool Lazy = true;           // look one position ahead before taking a match
  // Chain links followed in raw mode (poorly compressible stretches), where only matches of
  // 5 or more bytes (to leave it) and of 3-4 bytes (raw matches) count.
  int RawModeDepth = 1;
  bool LiteralsOnly = false;  // write every byte as a literal (tests)
};

// Items written since the encoder was made, by kind: tests check that a path was taken.
struct tRar15EncoderStats {
  uint64_t FlagBytes = 0;
  uint64_t Literals = 0;     // normal mode
  uint64_t RawEntries = 0;   // raw mode switched on by a literal
  uint64_t RawLiterals = 0;
  uint64_t RawMatches = 0;
  uint64_t RawExits = 0;
  uint64_t Near = 0;         // selectors 0-8
  uint64_t Ring[4] = {};     // selectors 10-13, by age
  uint64_t Again = 0;        // selector 9
  uint64_t Repeat = 0;       // the one-bit repeat after two selector-9 items
  uint64_t Long = 0;
  uint64_t LongExplicitShort = 0, LongExplicitByte = 0, LongL1 = 0, LongL2 = 0;  // length forms
  uint64_t Far = 0;          // selector 14
  uint64_t Toggle = 0;       // selector 10 with length code 255
};

class tRar15Encoder {
 public:
  explicit tRar15Encoder(tRar15EncoderOptions options = {});
  ~tRar15Encoder();
  tRar15Encoder(const tRar15Encoder&) = delete;
  tRar15Encoder& operator=(const tRar15Encoder&) = delete;

  // Fresh model and empty history: what a decoder does for an entry that does not continue
  // a solid group.
  void Reset();
  // Packs the next `size` bytes of `in` as one entry (a bitstream starting on a byte
  // boundary, padded with zero bits) and returns the packed size. Model and history carry
  // on from the previous entry since Reset(), as a solid group needs. Size 0 writes nothing.
  // Throws std::runtime_error when the input ends early (and whatever `in` or `out` throw);
  // after a throw only Reset() makes the encoder usable again.
  uint64_t EncodeEntry(const tRar15Input& in, uint64_t size, const tRar15Output& out);

  const tRar15EncoderStats& Stats() const;

 private:
  struct tState;
  std::unique_ptr<tState> s_;
};

// The fixed codes as the encoder writes them, for tests: bits right-aligned, first bit
// highest. Codes 0-6 are L1, L2, H0, H1, H2, H3, H4 (symbols 0..255 or 0..256); selector
// codes by table (B when shortAvg >= 37) and variant (the alternative after a toggle);
// symbol 14 has length 0 outside the alternative variant.
struct tRar15CodeWord {
  uint16_t Bits;
  uint8_t Length;
};
tRar15CodeWord Rar15FixedCode(int code, int symbol);
tRar15CodeWord Rar15SelectorCode(bool tableB, bool alternative, int symbol);
