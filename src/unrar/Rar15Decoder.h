#pragma once
#include <cstdint>
#include <memory>

// Reads and writes through the owner; see DecodeEntry.
class tRar15Io {
 public:
  virtual ~tRar15Io() = default;
  // Delivers 1..count bytes of the entry's packed data, 0 at its end, -1 on error.
  virtual int32_t ReadPacked(uint8_t* buf, int32_t count) = 0;
  // Takes count decoded bytes; returns count, or -1 on failure.
  virtual int32_t WriteUnpacked(const uint8_t* buf, int32_t count) = 0;
  // Called once every 500 decoding steps so the owner can show progress.
  virtual void DecodeProgress() {}
};

// Decoder for compressed entries of unpack version 15 (and the identical bitstream of
// version 13). One object serves a whole solid group; it allocates its work area once.
class tRar15Decoder {
 public:
  tRar15Decoder();
  ~tRar15Decoder();
  tRar15Decoder(const tRar15Decoder&) = delete;
  tRar15Decoder& operator=(const tRar15Decoder&) = delete;

  // Decodes one entry. continueSolid keeps window and adaptive model from the previous
  // entry (solid archives). 0 on success (exactly unpackedSize bytes written), -1 on failure.
  // After a failure, continuing the solid group is refused (-1) until a fresh start; an
  // entry of size 0 still returns 0 at once, without calling io.
  int DecodeEntry(tRar15Io& io, uint64_t unpackedSize, bool continueSolid);

 private:
  struct tWork;
  std::unique_ptr<tWork> work_;
};
