/*
 * Checks and decodes RAR 1.5 block headers. ParseBlock first checks that the header sizes hold
 * together. It then asks CheckedSize how many bytes the stored check covers and compares that
 * against HeaderCheck. Only after that does it copy fields into a tBlock. BlockFaultText turns
 * each fault into message words.
 */
#include "unrar/RarFormat.h"

#include <algorithm>

#include "unrar/Crc32.h"

namespace rar {

uint16_t HeaderCheck(const void* header, std::size_t checkedSize) {
  // A size that ends at or before the type byte leaves nothing to hash, so the result is 0.
  if (checkedSize <= kOffType) return 0;
  // Hashing starts at the type byte so that the stored check is not part of its own input. A
  // 7-byte end block hashes 5 bytes, and the low 16 bits of that CRC are kept.
  return uint16_t(Crc32(static_cast<const uint8_t*>(header) + kOffType, checkedSize - kOffType) & 0xFFFF);
}

std::size_t CheckedSize(uint8_t type, uint16_t flags, std::size_t headerSize, std::size_t nameSize) {
  if (type == kTypeMain && (flags & kMainComment) && headerSize > kMainHeaderSize) return kMainHeaderSize;
  if (type == kTypeComment && headerSize > kCommentHeaderSize) return kCommentHeaderSize;
  // A file block with an 8-byte name and a 60-byte header is checked over 32 + 8 = 40 bytes; if
  // the header is no larger than that, the whole header is checked.
  if (type == kTypeFile && (flags & kFileComment) && kFileHeaderFixedSize + nameSize < headerSize)
    return kFileHeaderFixedSize + nameSize;
  return headerSize;
}

const char* BlockFaultText(tBlockFault fault) {
  switch (fault) {
    case bfNone:
      return "no fault";
    case bfTruncated:
      return "block header cut short";
    case bfSizeBelow7:
      return "block header size below 7";
    case bfTooShort:
      return "block header too short for its type";
    case bfCheckMismatch:
      return "block header check mismatch";
    case bfNameOverrun:
      return "name runs past the block header";
  }
  // Reached only for a value outside the enumeration.
  return "unknown fault";
}

tBlockFault ParseBlock(const uint8_t* h, std::size_t size, tBlock& out) {
  // Seven bytes are needed before the declared header size can even be read.
  if (size < kBaseHeaderSize) return bfTruncated;
  tBlock b;
  b.Type = h[kOffType];
  b.Flags = Le16(h + kOffFlags);
  b.HeaderSize = Le16(h + kOffHeaderSize);
  if (b.HeaderSize < kBaseHeaderSize) return bfSizeBelow7;
  if (size < b.HeaderSize) return bfTruncated;
  std::size_t fixed = kBaseHeaderSize;
  if (b.Flags & kBlockDataFollows) fixed = kDataSizeEnd;
  // The type tests come after the data flag, so main (13) and file (32) minimums override 11.
  if (b.Type == kTypeMain) fixed = kMainHeaderSize;
  if (b.Type == kTypeFile) fixed = kFileHeaderFixedSize;
  if (b.HeaderSize < fixed) return bfTooShort;
  std::size_t nameSize = b.Type == kTypeFile ? Le16(h + kOffNameSize) : 0;
  // The name starts at offset 32, so 32 + name size must fit inside the declared header.
  if (kOffName + nameSize > b.HeaderSize && b.Type == kTypeFile) return bfNameOverrun;
  // The check is verified before any type field is read, so a corrupt header fills nothing.
  if (HeaderCheck(h, CheckedSize(b.Type, b.Flags, b.HeaderSize, nameSize)) != Le16(h + kOffCheck))
    return bfCheckMismatch;
  if (b.Flags & kBlockDataFollows) b.DataSize = Le32(h + kOffDataSize);
  if (b.Type == kTypeFile) {
    b.UnpackedSize = Le32(h + kOffUnpackedSize);
    b.HostOs = h[kOffHostOs];
    b.FileCrc = Le32(h + kOffFileCrc);
    b.FileTime = Le32(h + kOffFileTime);
    b.UnpackVersion = h[kOffUnpackVersion];
    b.Method = h[kOffMethod];
    b.Attributes = Le32(h + kOffAttributes);
    b.Name.assign(reinterpret_cast<const char*>(h + kOffName), nameSize);
    // find gives npos when no zero byte exists, and min then keeps the whole name.
    if (b.Flags & kFileUnicodeName) b.Name.resize(std::min(b.Name.find('\0'), b.Name.size()));
  }
  // On any fault `out` is left as it was.
  out = std::move(b);
  return bfNone;
}

}  // namespace rar
