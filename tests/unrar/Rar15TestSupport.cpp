/*
 * Test helpers for RAR 1.5 and RAR 1.4 archives: they locate fixture files, load them, hash and
 * format bytes for comparison, walk archive containers into entry lists, and provide an in-memory
 * I/O object. WalkRar15 and WalkRar14 check header sizes, and for 1.5 also header checks, before
 * copying each entry's packed bytes into tBytes. tMemoryIo serves its byte segments in reads sized
 * by pieceSize_. It counts calls and can inject read and write failures. It folds each accepted
 * write into CRC32 and 16-bit checksum registers and keeps up to keepLimit bytes.
 */
#include "unrar/Rar15TestSupport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "unrar/Crc32.h"
#include "unrar/RarFormat.h"

namespace rar15test {

// Returns the rar subdirectory of INSTALLER_FIXTURES_DIR, or an empty string when that path is not
// a directory; the error_code overload keeps a missing path from throwing.
std::string FixtureRarDir() {
  const std::filesystem::path dir = std::filesystem::path(INSTALLER_FIXTURES_DIR) / "rar";
  std::error_code ec;
  return std::filesystem::is_directory(dir, ec) ? dir.string() : std::string();
}

// Replaces out with the whole file. Reaching end of file sets eofbit and failbit, so only badbit
// marks a read error; an unopenable path returns false.
bool ReadWholeFile(const std::string& path, tBytes& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

// ---- SHA-256 ----------------------------------------------------------------------------

namespace {

constexpr std::array<uint32_t, 64> kSha256K = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
    0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
    0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
    0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
    0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
    0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
    0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
    0xc67178f2};

inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Compresses one 64-byte block into state h, reading message words big-endian. The local k holds
// the eighth working value, since h is already taken.
void Sha256Block(std::array<uint32_t, 8>& h, const uint8_t* p) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i)
    w[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 |
           p[4 * i + 3];
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t t1 = k + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                        kSha256K[i] + w[i];
    const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    k = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += k;
}

}  // namespace

// Feeds whole 64-byte blocks, then pads the rest in tail with a 0x80 byte, zeros, and the bit
// length big-endian in the last 8 bytes. Fewer than 56 leftover bytes fit in one block, otherwise
// two are needed. Example: size 100 leaves rest 36, so one block with bits 800; size 120 leaves
// rest 56, so two blocks.
std::string Sha256Hex(const uint8_t* data, std::size_t size) {
  std::array<uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) Sha256Block(h, data + i);
  uint8_t tail[128] = {};
  const std::size_t rest = size - i;
  if (rest > 0) std::memcpy(tail, data + i, rest);
  tail[rest] = 0x80;
  const std::size_t tailLen = rest < 56 ? 64 : 128;
  const uint64_t bits = uint64_t(size) * 8;
  for (int k = 0; k < 8; ++k) tail[tailLen - 1 - k] = uint8_t(bits >> (8 * k));
  Sha256Block(h, tail);
  if (tailLen == 128) Sha256Block(h, tail + 64);
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  // Each state word becomes 8 lowercase hex digits, most significant first, giving 64 characters.
  for (uint32_t v : h)
    for (int k = 28; k >= 0; k -= 4) s += kDigits[(v >> k) & 0xF];
  return s;
}

// Adds each byte to c, then rotates the 16-bit sum left by one. Passing the previous result as c
// chains pieces. Example: c 0 and byte 0x01 give 0x0001, then 0x0002.
uint16_t Checksum16(uint16_t c, const uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    c = uint16_t(c + data[i]);
    c = uint16_t(c << 1 | c >> 15);
  }
  return c;
}

// Prints up to max bytes as space-separated uppercase pairs and appends the total when truncated.
// Example: 5 bytes with max 3 give three pairs, then " ... (5 bytes)".
std::string Hex(const uint8_t* data, std::size_t size, std::size_t max) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < size && i < max; ++i) {
    if (i) s += ' ';
    s += kDigits[data[i] >> 4];
    s += kDigits[data[i] & 0xF];
  }
  if (size > max) s += " ... (" + std::to_string(size) + " bytes)";
  return s;
}

// Any non-hex character is skipped, so separators are allowed, and a trailing unpaired nibble is
// dropped. Example: "4a-B" yields the single byte 0x4A.
tBytes FromHex(const std::string& hex) {
  tBytes out;
  int nibbles = 0;
  uint8_t cur = 0;
  for (char ch : hex) {
    int v;
    if (ch >= '0' && ch <= '9') v = ch - '0';
    else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
    else continue;
    cur = uint8_t(cur << 4 | v);
    if (++nibbles == 2) {
      out.push_back(cur);
      nibbles = 0;
      cur = 0;
    }
  }
  return out;
}

// ---- container walkers ----------------------------------------------------------------

namespace {

// These read at raw offsets with no bounds check, so callers verify sizes first.
uint16_t U16(const tBytes& b, std::size_t at) { return rar::Le16(b.data() + at); }
uint32_t U32(const tBytes& b, std::size_t at) { return rar::Le32(b.data() + at); }
uint16_t HeaderCrc(const tBytes& b, std::size_t from, std::size_t to) {
  return rar::HeaderCheck(b.data() + from, to - from);
}

// Embedded comment block at `at`, inside a header that ends at `end`.
bool ReadComment(const tBytes& b, std::size_t at, std::size_t end, tRar15Comment& c,
                 std::string& err) {
  // Requires the fixed part to fit before end and carry the comment type. The declared size must
  // cover the fixed part and stay within end. The check computed over the fixed part alone must
  // match the first two bytes. Bytes past the fixed part up to size become c.data.
  constexpr std::size_t kFixed = rar::kCommentHeaderSize;
  if (at + kFixed > end || b[at + rar::kOffType] != rar::kTypeComment) return (err = "bad comment block"), false;
  const uint16_t size = U16(b, at + rar::kOffHeaderSize);
  if (size < kFixed || at + size > end) return (err = "bad comment size"), false;
  if (HeaderCrc(b, at, at + kFixed) != U16(b, at)) return (err = "comment CRC"), false;
  c.unpackedSize = U16(b, at + 7);
  c.unpackVersion = b[at + 9];
  c.method = b[at + 10];
  c.crc = U16(b, at + 11);
  c.data.assign(b.begin() + long(at + kFixed), b.begin() + long(at + size));
  return true;
}

}  // namespace

// Walks blocks after the marker, reading type, flags, header size and, when the data-follows flag
// is set, the added data size. A main header records flags and an optional comment. A file header
// needs an earlier main header and copies its name and packed bytes. An end block stops the walk,
// and other types are skipped by size.
bool WalkRar15(const tBytes& b, tRar15Archive& out, std::string& err) {
  out = tRar15Archive{};
  if (b.size() < rar::kMarkerSize || std::memcmp(b.data(), rar::kMarker, rar::kMarkerSize) != 0)
    return (err = "no marker"), false;
  std::size_t pos = rar::kMarkerSize;
  bool sawMain = false;
  while (pos < b.size()) {
    if (pos + rar::kBaseHeaderSize > b.size()) return (err = "short block at " + std::to_string(pos)), false;
    const uint8_t type = b[pos + rar::kOffType];
    const uint16_t flags = U16(b, pos + rar::kOffFlags);
    const std::size_t hsize = U16(b, pos + rar::kOffHeaderSize);
    if (hsize < rar::kBaseHeaderSize || pos + hsize > b.size())
      return (err = "bad header size at " + std::to_string(pos)), false;
    uint64_t added = 0;
    if (flags & rar::kBlockDataFollows) {
      if (hsize < rar::kDataSizeEnd) return (err = "no added size at " + std::to_string(pos)), false;
      added = U32(b, pos + rar::kOffDataSize);
    }
    const std::size_t end = pos + hsize;
    if (type == rar::kTypeMain) {
      if (hsize < 13) return (err = "short main header"), false;
      out.mainFlags = flags;
      // With an embedded comment, the header check covers only the first 13 bytes, and the comment
      // block is checked on its own.
      const bool comment = (flags & rar::kMainComment) && hsize > rar::kMainHeaderSize;
      if (HeaderCrc(b, pos, comment ? pos + 13 : end) != U16(b, pos))
        return (err = "main header CRC"), false;
      if (comment) {
        tRar15Comment c;
        if (!ReadComment(b, pos + 13, end, c, err)) return false;
        out.comments.push_back(std::move(c));
      }
      sawMain = true;
    } else if (type == rar::kTypeFile) {
      if (!sawMain || hsize < rar::kFileHeaderFixedSize) return (err = "bad file header at " + std::to_string(pos)), false;
      tRar15Entry e;
      e.flags = flags;
      // packedSize comes from the same offset as added, so when the data-follows flag is set the
      // skip at the loop bottom also steps over this data.
      e.packedSize = U32(b, pos + rar::kOffDataSize);
      e.unpackedSize = U32(b, pos + rar::kOffUnpackedSize);
      e.hostOs = b[pos + rar::kOffHostOs];
      e.fileCrc = U32(b, pos + rar::kOffFileCrc);
      e.unpackVersion = b[pos + rar::kOffUnpackVersion];
      e.method = b[pos + rar::kOffMethod];
      const std::size_t nameSize = U16(b, pos + rar::kOffNameSize);
      e.attributes = U32(b, pos + rar::kOffAttributes);
      if (rar::kOffName + nameSize > hsize) return (err = "name runs past header"), false;
      e.name.assign(reinterpret_cast<const char*>(b.data() + pos + rar::kOffName), nameSize);
      const std::size_t nameEnd = pos + rar::kOffName + nameSize;
      // A file comment lies between the name end and the header end; the header check then stops
      // at the name end.
      const bool comment = (flags & rar::kFileComment) && nameEnd < end;
      if (HeaderCrc(b, pos, comment ? nameEnd : end) != U16(b, pos))
        return (err = "file header CRC of " + e.name), false;
      if (comment) {
        tRar15Comment c;
        if (!ReadComment(b, nameEnd, end, c, err)) return false;
        out.comments.push_back(std::move(c));
      }
      // The 64-bit sum keeps a huge packedSize from wrapping past the bounds check.
      if (end + uint64_t(e.packedSize) > b.size())
        return (err = "data of " + e.name + " runs past the file"), false;
      e.packed.assign(b.begin() + long(end), b.begin() + long(end + e.packedSize));
      out.entries.push_back(std::move(e));
    } else if (type == rar::kTypeEnd) {
      break;  // end of archive
    }
    // Checked in 64 bits before narrowing, so the next pos never lands beyond the buffer.
    if (end + added > b.size()) return (err = "block data runs past the file"), false;
    pos = end + std::size_t(added);
  }
  if (!sawMain) return (err = "no main header"), false;
  return true;
}

// After the four marker bytes, offset 4 gives the main header length and thus the first entry
// position, and offset 6 holds the archive flags. Each entry has 21 fixed bytes and then its name,
// and its packed data starts at pos + headerSize. No checks are verified here, and the walk
// succeeds only if the entries end exactly at the buffer end.
bool WalkRar14(const tBytes& b, tRar14Archive& out, std::string& err) {
  out = tRar14Archive{};
  if (b.size() < 7 || b[0] != 0x52 || b[1] != 0x45 || b[2] != 0x7E || b[3] != 0x5E)
    return (err = "no RAR 1.4 marker"), false;
  std::size_t pos = U16(b, 4);
  out.flags = b[6];
  if (pos < 7) return (err = "main header too small"), false;
  while (pos < b.size()) {
    if (pos + 21 > b.size()) return (err = "short header at " + std::to_string(pos)), false;
    tRar14Entry e;
    e.packedSize = U32(b, pos);
    e.unpackedSize = U32(b, pos + 4);
    e.checksum = U16(b, pos + 8);
    e.headerSize = U16(b, pos + 10);
    e.flags = b[pos + 17];
    e.version = b[pos + 18];
    const std::size_t nameSize = b[pos + 19];
    e.method = b[pos + 20];
    // Both the name and the packed data must fit, and the 64-bit sum stops large packed sizes from
    // wrapping.
    if (e.headerSize < 21 + nameSize || pos + e.headerSize + uint64_t(e.packedSize) > b.size())
      return (err = "bad sizes at " + std::to_string(pos)), false;
    e.name.assign(reinterpret_cast<const char*>(b.data() + pos + 21), nameSize);
    const std::size_t data = pos + e.headerSize;
    e.packed.assign(b.begin() + long(data), b.begin() + long(data + e.packedSize));
    pos = data + e.packedSize;
    out.entries.push_back(std::move(e));
  }
  return true;
}

// ---- tMemoryIo ------------------------------------------------------------------------

tMemoryIo::tMemoryIo(std::vector<tBytes> segments, int32_t pieceSize, uint32_t seed)
    : segments_(std::move(segments)), pieceSize_(pieceSize), rng_(seed ? seed : 1) {}

// Serves segment bytes in order and never crosses a segment boundary within one call. Returns 0
// once all segments are consumed and counts later calls in readsAfterEnd. Returns -1 for a count
// of zero or less, or once failReadAfter bytes were delivered. A positive pieceSize_ caps each
// read. A negative one draws a cap from 1 to -pieceSize_ with an xorshift generator; for example,
// -4 gives 1 to 4 bytes.
int32_t tMemoryIo::ReadPacked(uint8_t* buf, int32_t count) {
  ++readCalls;
  if (endReturned_) ++readsAfterEnd;
  if (count <= 0) return -1;
  // Skips exhausted and empty segments, so end is reported only after all of them.
  while (seg_ < segments_.size() && off_ >= segments_[seg_].size()) {
    ++seg_;
    off_ = 0;
  }
  if (seg_ == segments_.size()) {
    endReturned_ = true;
    return 0;
  }
  if (failReadAfter >= 0 && delivered >= uint64_t(failReadAfter)) return -1;
  std::size_t n = std::size_t(count);
  if (pieceSize_ > 0) {
    n = std::min<std::size_t>(n, std::size_t(pieceSize_));
  } else if (pieceSize_ < 0) {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    n = std::min<std::size_t>(n, 1 + rng_ % uint32_t(-pieceSize_));
  }
  const tBytes& s = segments_[seg_];
  n = std::min(n, s.size() - off_);  // a volume piece ends a read, as when switching volumes
  // Trims the read so delivered reaches failReadAfter exactly, and the next call then returns -1.
  if (failReadAfter >= 0) n = std::min<std::size_t>(n, std::size_t(failReadAfter) - delivered);
  if (n == 0) return -1;
  std::memcpy(buf, s.data() + off_, n);
  off_ += n;
  delivered += n;
  // With overclaimRead set, reports one more than the requested count instead of the number
  // copied.
  return overclaimRead ? count + 1 : int32_t(n);
}

// Counts each call and returns -1 for the call whose number equals failWriteCall. A count outside
// 1 to 65536 is only tallied in badWritePieces. A valid piece updates written, crcReg and
// checksum.
int32_t tMemoryIo::WriteUnpacked(const uint8_t* buf, int32_t count) {
  ++writeCalls;
  if (writeCalls == failWriteCall) return -1;
  if (count < 1 || count > 65536) {
    ++badWritePieces;
    return count;
  }
  written += uint64_t(count);
  crcReg = Crc32Update(crcReg, buf, std::size_t(count));
  checksum = Checksum16(checksum, buf, std::size_t(count));
  // Keeps at most keepLimit bytes, cutting short the piece that crosses the limit.
  if (out.size() < keepLimit)
    out.insert(out.end(), buf, buf + std::min<std::size_t>(std::size_t(count), keepLimit - out.size()));
  return count;
}

}  // namespace rar15test
