#pragma once
// Test-only helpers for the RAR 1.5 decoder tests: fixture access, minimal container
// walkers (RAR 1.5 blocks and the older RAR 1.4 layout), SHA-256, the RAR 1.4 file
// checksum and an in-memory tRar15Io.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "unrar/Rar15Decoder.h"
#include "unrar/RarFormat.h"

namespace rar15test {

using tBytes = std::vector<uint8_t>;

// Directory of the RAR fixtures; empty when the shared fixtures are not there.
std::string FixtureRarDir();
// Whole file, or false when it cannot be read.
bool ReadWholeFile(const std::string& path, tBytes& out);

std::string Sha256Hex(const uint8_t* data, std::size_t size);
inline std::string Sha256Hex(const tBytes& b) { return Sha256Hex(b.data(), b.size()); }

// RAR 1.4 rotate-and-add file checksum; c carries from one piece to the next.
uint16_t Checksum16(uint16_t c, const uint8_t* data, std::size_t size);

std::string Hex(const uint8_t* data, std::size_t size, std::size_t max = 32);
tBytes FromHex(const std::string& hex);

// ---- RAR 1.5 block format -------------------------------------------------------------

struct tRar15Comment {
  uint16_t unpackedSize = 0;
  uint8_t unpackVersion = 0;
  uint8_t method = 0;
  uint16_t crc = 0;  // low half of the CRC-32 of the unpacked comment
  tBytes data;
};

struct tRar15Entry {
  std::string name;
  uint16_t flags = 0;
  uint32_t packedSize = 0;
  uint32_t unpackedSize = 0;
  uint8_t hostOs = 0;
  uint32_t fileCrc = 0;
  uint8_t unpackVersion = 0;
  uint8_t method = 0;
  uint32_t attributes = 0;
  tBytes packed;
  bool IsDirectory() const {
    return (flags & rar::kFileDirectory) == rar::kFileDirectory ||
           (hostOs <= rar::kHostWin32 && (attributes & rar::kAttrDirectory) != 0);
  }
  bool IsEncrypted() const { return (flags & rar::kFileEncrypted) != 0; }
  // Compressed data that the decoder under test handles.
  bool IsDecodable() const {
    return unpackVersion == 15 && method >= 0x31 && method <= 0x35 && !IsEncrypted() &&
           !IsDirectory();
  }
};

struct tRar15Archive {
  uint16_t mainFlags = 0;
  std::vector<tRar15Entry> entries;
  std::vector<tRar15Comment> comments;  // archive and file comments, in file order
  bool Solid() const { return (mainFlags & rar::kMainSolid) != 0; }
};

// Walks marker, main header, file headers and embedded comments, checking header CRCs and
// bounds. False with a reason in err on anything malformed.
bool WalkRar15(const tBytes& bytes, tRar15Archive& out, std::string& err);

// ---- RAR 1.4 layout -------------------------------------------------------------------

struct tRar14Entry {
  std::string name;
  uint32_t packedSize = 0;
  uint32_t unpackedSize = 0;
  uint16_t checksum = 0;
  uint16_t headerSize = 0;
  uint8_t flags = 0;
  uint8_t version = 0;
  uint8_t method = 0;
  tBytes packed;
};

struct tRar14Archive {
  uint8_t flags = 0;
  std::vector<tRar14Entry> entries;
  bool Solid() const { return (flags & 0x08) != 0; }
};

bool WalkRar14(const tBytes& bytes, tRar14Archive& out, std::string& err);

// ---- In-memory callbacks --------------------------------------------------------------

// Serves packed data, given as one or more segments (volume pieces), in pieces whose size
// follows a policy, and records everything the decoder does with it.
class tMemoryIo : public tRar15Io {
 public:
  // pieceSize 0: as much as asked; > 0: at most that many; < 0: pseudo-random sizes
  // from 1 to -pieceSize, seeded by seed.
  explicit tMemoryIo(std::vector<tBytes> segments, int32_t pieceSize = 0, uint32_t seed = 1);
  tMemoryIo(const tBytes& data, int32_t pieceSize = 0, uint32_t seed = 1)
      : tMemoryIo(std::vector<tBytes>{data}, pieceSize, seed) {}

  int32_t ReadPacked(uint8_t* buf, int32_t count) override;
  int32_t WriteUnpacked(const uint8_t* buf, int32_t count) override;
  void DecodeProgress() override { ++progressCalls; }

  // Injected failures: read returns -1 once this many bytes were delivered; write returns
  // -1 on this call (1-based); read claims one byte more than asked.
  int64_t failReadAfter = -1;
  int32_t failWriteCall = 0;
  bool overclaimRead = false;
  // Stop storing output beyond this size (for runs with huge unpacked sizes).
  std::size_t keepLimit = SIZE_MAX;

  tBytes out;
  uint64_t written = 0;
  uint32_t crcReg = 0xFFFFFFFFu;
  uint16_t checksum = 0;
  int32_t readCalls = 0;
  int32_t writeCalls = 0;
  int32_t progressCalls = 0;
  int32_t badWritePieces = 0;  // pieces outside 1..65536
  int32_t readsAfterEnd = 0;   // reads after 0 was already returned
  uint64_t delivered = 0;

  uint32_t Crc() const { return ~crcReg; }

 private:
  std::vector<tBytes> segments_;
  std::size_t seg_ = 0;
  std::size_t off_ = 0;
  int32_t pieceSize_;
  uint32_t rng_;
  bool endReturned_ = false;
};

}  // namespace rar15test
