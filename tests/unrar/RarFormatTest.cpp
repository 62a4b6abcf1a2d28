/*
 * Builds RAR block headers byte by byte with the little-endian writers and feeds each one to
 * ParseBlock, checking the fault it reports and, on success, the fields it read back. All helpers
 * share one layout: a two-byte check at offset 0, the type at 2, flags at 3, the declared size at
 * 5, then fields that depend on the type. Flip runs after Seal, so the stored check no longer
 * matches the bytes it covers unless the flipped byte lies outside the checked range.
 */
#include "unrar/RarFormat.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using rar::Put16;
using rar::Put32;

// Fills in the header check over the first `checked` bytes (all of them when 0).
std::string Seal(std::string h, std::size_t checked = 0) {
  // A non-zero `checked` seals only the leading part, as the embedded-comment cases do with 13 and
  // 33 bytes.
  uint16_t check = rar::HeaderCheck(h.data(), checked ? checked : h.size());
  // The check is stored low byte first in bytes 0 and 1.
  h[0] = char(check & 0xFF);
  h[1] = char(check >> 8);
  return h;
}

// A file header for `name` with `tail` after the name; the size field covers both.
std::string FileHeader(const std::string& name, uint16_t flags = rar::kFileDataFollows, const std::string& tail = "") {
  std::string h;
  Put16(h, 0);
  h.push_back(char(rar::kTypeFile));
  Put16(h, flags);
  // The fields from offset 7 to 31 take 25 bytes, so the name starts at 32; for "NAME" the
  // declared size is 36.
  Put16(h, uint16_t(32 + name.size() + tail.size()));
  Put32(h, 1234);        // packed size
  Put32(h, 5678);        // unpacked size
  h.push_back(char(3));  // host
  Put32(h, 0xCAFEBABE);  // file CRC
  Put32(h, 0x2A613C21);  // DOS time
  h.push_back(char(15));
  h.push_back(char(0x33));
  Put16(h, uint16_t(name.size()));
  Put32(h, 0100755);
  return h + name + tail;
}

std::string MainHeader(uint16_t flags, const std::string& tail = "") {
  std::string h;
  Put16(h, 0);
  h.push_back(char(rar::kTypeMain));
  Put16(h, flags);
  // Seven common bytes plus six reserved ones give 13, so an embedded comment starts at offset 13.
  Put16(h, uint16_t(13 + tail.size()));
  h.append(6, '\0');
  return h + tail;
}

std::string Block(uint8_t type, uint16_t flags, const std::string& body) {
  std::string h;
  Put16(h, 0);
  h.push_back(char(type));
  Put16(h, flags);
  // The size counts the seven common bytes plus the body.
  Put16(h, uint16_t(7 + body.size()));
  return h + body;
}

std::string Flip(std::string s, std::size_t at) {
  // XOR with 0x40 always changes the byte.
  s[at] = char(s[at] ^ 0x40);
  return s;
}

std::string Size32(uint32_t v) {
  std::string s;
  Put32(s, v);
  return s;
}

}  // namespace

TEST(RarFormat, ParseBlock) {
  struct tCase {
    std::string What;
    std::string Bytes;
    rar::tBlockFault Fault;
    // Null for cases that test only the fault.
    std::function<void(const rar::tBlock&)> Check;
  };
  const std::string comment13(13, 'c');
  // Flip offsets follow the layout. With the name "F", an embedded comment runs from 33, so byte
  // 40 lies in it. In "NAME", byte 33 is the second name character. A main header's comment starts
  // at 13, so 20 lies inside it and 9 among the reserved bytes. A 24-byte body gives a 31-byte
  // file header, one short of 32. A 5-byte body gives a 12-byte main header.
  const std::vector<tCase> cases = {
      {"a file header", Seal(FileHeader("DIR\\NAME.TXT")), rar::bfNone,
       [](const rar::tBlock& b) {
         EXPECT_EQ(b.Type, rar::kTypeFile);
         // The 32 fixed bytes plus the 12-byte name.
         EXPECT_EQ(b.HeaderSize, 32 + 12);
         EXPECT_EQ(b.DataSize, 1234u);
         EXPECT_EQ(b.UnpackedSize, 5678u);
         EXPECT_EQ(b.HostOs, 3);
         EXPECT_EQ(b.FileCrc, 0xCAFEBABEu);
         EXPECT_EQ(b.FileTime, 0x2A613C21u);
         EXPECT_EQ(b.UnpackVersion, 15);
         EXPECT_EQ(b.Method, 0x33);
         EXPECT_EQ(b.Attributes, 0100755u);
         EXPECT_EQ(b.Name, "DIR\\NAME.TXT");
       }},
      {"a main header", Seal(MainHeader(rar::kMainSolid)), rar::bfNone,
       [](const rar::tBlock& b) {
         EXPECT_EQ(b.Type, rar::kTypeMain);
         EXPECT_EQ(b.Flags, rar::kMainSolid);
       }},
      {"an unknown block with data", Seal(Block(0x7A, rar::kBlockDataFollows, Size32(99))), rar::bfNone,
       [](const rar::tBlock& b) { EXPECT_EQ(b.DataSize, 99u); }},
      {"an embedded main comment lies outside the check",
       Flip(Seal(MainHeader(rar::kMainComment, comment13), 13), 20), rar::bfNone, nullptr},
      {"an embedded file comment lies outside the check",
       Flip(Seal(FileHeader("F", rar::kFileDataFollows | rar::kFileComment, comment13), 33), 40), rar::bfNone,
       nullptr},
      {"bytes after the name are checked without a comment",
       Flip(Seal(FileHeader("F", rar::kFileDataFollows, "xtra")), 34), rar::bfCheckMismatch, nullptr},
      {"a changed name byte", Flip(Seal(FileHeader("NAME")), 33), rar::bfCheckMismatch, nullptr},
      {"a changed type byte", Flip(Seal(FileHeader("NAME")), 2), rar::bfCheckMismatch, nullptr},
      {"a changed check", Flip(Seal(FileHeader("NAME")), 0), rar::bfCheckMismatch, nullptr},
      {"a main header's reserved bytes", Flip(Seal(MainHeader(0)), 9), rar::bfCheckMismatch, nullptr},
      {"fewer than 7 bytes", Seal(FileHeader("NAME")).substr(0, 6), rar::bfTruncated, nullptr},
      {"fewer bytes than declared", Seal(FileHeader("NAME")).substr(0, 35), rar::bfTruncated, nullptr},
      {"declared size below 7", std::string("\0\0\x74\0\x80\x06\0", 7), rar::bfSizeBelow7, nullptr},
      {"a file header without room for its fields", Seal(Block(rar::kTypeFile, 0x8000, std::string(24, 'x'))),
       rar::bfTooShort, nullptr},
      {"a main header of 12 bytes", Seal(Block(rar::kTypeMain, 0, std::string(5, '\0'))), rar::bfTooShort, nullptr},
      {"a data size that does not fit", Seal(Block(0x7A, rar::kBlockDataFollows, "")), rar::bfTooShort, nullptr},
      {"a name that runs past the header", Seal(FileHeader("NAME").substr(0, 34)).replace(5, 2, "\x22\0", 2),
       rar::bfNameOverrun, nullptr},
      {"a zero byte in a plain name is kept", Seal(FileHeader(std::string("A\0B", 3))), rar::bfNone,
       [](const rar::tBlock& b) { EXPECT_EQ(b.Name, std::string("A\0B", 3)); }},
      {"a name with the Unicode flag ends at the zero byte",
       Seal(FileHeader(std::string("AB\0\x01\x02", 5), rar::kFileDataFollows | rar::kFileUnicodeName)), rar::bfNone,
       [](const rar::tBlock& b) { EXPECT_EQ(b.Name, "AB"); }},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.What);
    rar::tBlock block;
    // The name-overrun case is sealed before its size field is rewritten to 34, so its expected
    // fault shows the overrun is reported rather than the check mismatch.
    rar::tBlockFault fault = rar::ParseBlock(reinterpret_cast<const uint8_t*>(c.Bytes.data()), c.Bytes.size(), block);
    EXPECT_EQ(fault, c.Fault) << rar::BlockFaultText(fault);
    // Field checks run only when parsing succeeded.
    if (c.Check && fault == rar::bfNone) c.Check(block);
  }
}

TEST(RarFormat, LittleEndianFieldsRoundTrip) {
  std::string s;
  Put16(s, 0xBEEF);
  Put32(s, 0x01020304);
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  // Both writers store the low byte first: 0xBEEF becomes EF BE.
  EXPECT_EQ(s, std::string("\xEF\xBE\x04\x03\x02\x01", 6));
  EXPECT_EQ(rar::Le16(p), 0xBEEF);
  EXPECT_EQ(rar::Le32(p + 2), 0x01020304u);
}
