#pragma once
// The RAR 1.5 block format, in one place for the extractor, the archive writer and the tests:
// block types, flag bits, field offsets, little-endian fields, the 16-bit header check and
// the parsing of one block header.

#include <cstddef>
#include <cstdint>
#include <string>

namespace rar {

inline constexpr char kMarker[] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
inline constexpr std::size_t kMarkerSize = sizeof(kMarker);

// Sizes of the fixed parts.
inline constexpr std::size_t kBaseHeaderSize = 7;        // check, type, flags, header size
inline constexpr std::size_t kDataSizeEnd = 11;          // ... and the size of the data after it
inline constexpr std::size_t kMainHeaderSize = 13;
inline constexpr std::size_t kCommentHeaderSize = 13;
inline constexpr std::size_t kFileHeaderFixedSize = 32;  // the name follows
inline constexpr std::size_t kEndBlockSize = 7;

// Block types.
inline constexpr uint8_t kTypeMain = 0x73;
inline constexpr uint8_t kTypeFile = 0x74;
inline constexpr uint8_t kTypeComment = 0x75;
inline constexpr uint8_t kTypeEnd = 0x7B;

// Flags of every block.
inline constexpr uint16_t kBlockSkipIfUnknown = 0x4000;
inline constexpr uint16_t kBlockDataFollows = 0x8000;  // a 32-bit data size follows the base
// Main header flags.
inline constexpr uint16_t kMainVolume = 0x0001;
inline constexpr uint16_t kMainComment = 0x0002;  // a comment block is embedded in the header
inline constexpr uint16_t kMainSolid = 0x0008;
// File header flags.
inline constexpr uint16_t kFileContinuedFrom = 0x0001;
inline constexpr uint16_t kFileContinuesIn = 0x0002;
inline constexpr uint16_t kFileEncrypted = 0x0004;
inline constexpr uint16_t kFileComment = 0x0008;      // a comment block follows the name
inline constexpr uint16_t kFileDirectory = 0x00E0;    // all three bits: a directory entry
inline constexpr uint16_t kFileUnicodeName = 0x0200;  // the name is followed by a zero and more
inline constexpr uint16_t kFileDataFollows = kBlockDataFollows;
// End block flags.
inline constexpr uint16_t kEndNextVolume = 0x0001;

// Host systems.
inline constexpr uint8_t kHostMsDos = 0;
inline constexpr uint8_t kHostOs2 = 1;
inline constexpr uint8_t kHostWin32 = 2;
inline constexpr uint8_t kHostUnix = 3;

inline constexpr uint8_t kMethodStored = 0x30;
inline constexpr uint8_t kUnpackVersion15 = 15;

// DOS attribute bits (hosts 0 to 2); Unix hosts store the st_mode instead.
inline constexpr uint32_t kAttrReadOnly = 0x01;
inline constexpr uint32_t kAttrDirectory = 0x10;
inline constexpr uint32_t kAttrArchive = 0x20;
inline constexpr uint32_t kUnixTypeMask = 0xF000;
inline constexpr uint32_t kUnixDirectory = 0x4000;

// Field offsets from the start of a block.
inline constexpr std::size_t kOffCheck = 0;
inline constexpr std::size_t kOffType = 2;
inline constexpr std::size_t kOffFlags = 3;
inline constexpr std::size_t kOffHeaderSize = 5;
inline constexpr std::size_t kOffDataSize = 7;  // the packed size of a file block
inline constexpr std::size_t kOffUnpackedSize = 11;
inline constexpr std::size_t kOffHostOs = 15;
inline constexpr std::size_t kOffFileCrc = 16;
inline constexpr std::size_t kOffFileTime = 20;
inline constexpr std::size_t kOffUnpackVersion = 24;
inline constexpr std::size_t kOffMethod = 25;
inline constexpr std::size_t kOffNameSize = 26;
inline constexpr std::size_t kOffAttributes = 28;
inline constexpr std::size_t kOffName = 32;

inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void Put16(std::string& s, uint16_t v) {
  s.push_back(char(v & 0xFF));
  s.push_back(char(v >> 8));
}
inline void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

// The 16-bit header check: the low half of the CRC-32 of the header from its type byte up
// to `checkedSize` (header points at the check field).
uint16_t HeaderCheck(const void* header, std::size_t checkedSize);

// How many bytes of a header its check covers: the whole header, except that a main header
// with an embedded comment covers its 13 fixed bytes and a file header with one covers the
// fixed part and the name.
std::size_t CheckedSize(uint8_t type, uint16_t flags, std::size_t headerSize, std::size_t nameSize);

// One block header. The file fields are set for file blocks only.
struct tBlock {
  uint8_t Type = 0;
  uint16_t Flags = 0;
  uint16_t HeaderSize = 0;
  uint32_t DataSize = 0;  // bytes after the header: the packed size of a file block
  uint32_t UnpackedSize = 0;
  uint8_t HostOs = 0;
  uint32_t FileCrc = 0;
  uint32_t FileTime = 0;  // DOS date in the high word, time in the low word
  uint8_t UnpackVersion = 0;
  uint8_t Method = 0;
  uint32_t Attributes = 0;
  std::string Name;  // stored bytes; with kFileUnicodeName only those before the zero byte
};

enum tBlockFault {
  bfNone,
  bfTruncated,      // fewer bytes than the header declares
  bfSizeBelow7,     // the declared header size cannot hold the base fields
  bfTooShort,       // the header cannot hold the fixed fields of its type
  bfCheckMismatch,  // the 16-bit header check does not match
  bfNameOverrun,    // the name runs past the header
};

// Words for a fault, for messages.
const char* BlockFaultText(tBlockFault fault);

// Parses the block header in the `size` bytes at `header`, which should be the whole header
// (the size it declares at kOffHeaderSize). Checks the sizes, the header check and, for
// main and file blocks, their fixed fields. bfNone when `out` holds the block.
tBlockFault ParseBlock(const uint8_t* header, std::size_t size, tBlock& out);

}  // namespace rar
