/*
 * Tests an archive writer and its command-line tool by reading what they write with a separate
 * block parser defined here, which checks every header CRC. ParseVolume walks one volume's marker,
 * main header and blocks. ExtractLikeInstaller then follows an entry's pieces from volume to
 * volume, decodes packed entries with one decoder that continues across a solid archive, and
 * yields what the layout should have held. Layout tests pin exact bytes and header fields, volume
 * tests check splitting and refusals, source tests stream content through counting readers, and
 * file tests check that a failed write leaves a directory as it was. The later tests build a
 * temporary tree to check entry collection and the built rarpack binary.
 */
#include "RarWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "PackTestSupport.h"
#include "unrar/Rar15Decoder.h"
#include "unrar/Rar15TestSupport.h"
#include "unrar/RarExtractor.h"

namespace {

using namespace packtest;

// ---------------------------------------------------------------------------------------------
// An archive reader written for these tests alone: it shares no code with the writer, so the
// writer's bytes are checked against the format rather than against themselves.

uint32_t BitwiseCrc32(const std::string& s, std::size_t from = 0) {
  // This is the reflected CRC-32 with polynomial 0xEDB88320, computed one bit at a time. from
  // skips leading bytes, which is how the 2-byte CRC field at the start of a header is left out of
  // its own checksum.
  uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = from; i < s.size(); ++i) {
    c ^= uint8_t(s[i]);
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
  }
  return ~c;
}

// Reads width bytes little-endian, building the value from the highest byte down: the bytes 0D 00
// at offset 12 give 13. s.at throws std::out_of_range when the field runs past the string.
uint32_t Le(const std::string& s, std::size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | uint8_t(s.at(at + std::size_t(i)));
  return v;
}

// The size, CRC, time, host, version, method, name and attribute fields are filled only for file
// blocks, type 0x74. Data holds the bytes that follow the header when flag 0x8000 is set.
struct tBlock {
  std::size_t Offset = 0;
  uint8_t Type = 0;
  uint16_t Flags = 0;
  uint16_t HeaderSize = 0;
  bool HeaderCrcOk = false;
  uint32_t Packed = 0, Unpacked = 0, FileCrc = 0, DosTime = 0, Attributes = 0;
  uint8_t HostOs = 0, Version = 0, Method = 0;
  std::string Name, Data;
};

struct tVolume {
  uint16_t MainFlags = 0;
  bool MainCrcOk = false;
  std::vector<tBlock> Blocks;
};

// The length 7 is given explicitly because the marker ends in a zero byte, which a plain C-string
// constructor would drop.
const std::string kMarkerBytes("Rar!\x1A\x07\x00", 7);

// Walks one volume block by block; any structural fault fails the calling test.
tVolume ParseVolume(const std::string& v) {
  tVolume out;
  // A volume starts with the 7-byte marker and the 13-byte main header, so anything shorter than
  // 20 bytes cannot be parsed at all.
  EXPECT_GE(v.size(), 20u);
  if (v.size() < 20) return out;
  EXPECT_EQ(v.substr(0, 7), kMarkerBytes);
  EXPECT_EQ(uint8_t(v[9]), 0x73);
  EXPECT_EQ(Le(v, 12, 2), 13u);
  out.MainFlags = uint16_t(Le(v, 10, 2));
  // The main header's CRC covers its 13 bytes after the 2-byte CRC field itself, and only the low
  // 16 bits of the CRC-32 are stored.
  out.MainCrcOk = Le(v, 7, 2) == (BitwiseCrc32(v.substr(7, 13), 2) & 0xFFFF);
  std::size_t pos = 20;
  while (pos < v.size()) {
    tBlock b;
    b.Offset = pos;
    // Every block header has at least the common 7 bytes: CRC (2), type (1), flags (2) and size
    // (2).
    if (pos + 7 > v.size()) {
      ADD_FAILURE() << "truncated block at " << pos;
      break;
    }
    b.Type = uint8_t(v[pos + 2]);
    b.Flags = uint16_t(Le(v, pos + 3, 2));
    b.HeaderSize = uint16_t(Le(v, pos + 5, 2));
    // A size below 7 would leave pos short of the common fields, or with 0 not advancing at all,
    // so parsing stops at the first bad size.
    if (b.HeaderSize < 7 || pos + b.HeaderSize > v.size()) {
      ADD_FAILURE() << "bad header size " << b.HeaderSize << " at " << pos;
      break;
    }
    const std::string header = v.substr(pos, b.HeaderSize);
    // Every block's header CRC is computed the same way as the main header's, over the header
    // bytes after its CRC field.
    b.HeaderCrcOk = Le(header, 0, 2) == (BitwiseCrc32(header, 2) & 0xFFFF);
    std::size_t next = pos + b.HeaderSize;
    // A file header holds its fields at fixed offsets and its name from offset 32. The header size
    // must be exactly 32 plus the name size.
    if (b.Type == 0x74) {
      b.Packed = Le(header, 7, 4);
      b.Unpacked = Le(header, 11, 4);
      b.HostOs = uint8_t(header[15]);
      b.FileCrc = Le(header, 16, 4);
      b.DosTime = Le(header, 20, 4);
      b.Version = uint8_t(header[24]);
      b.Method = uint8_t(header[25]);
      const uint32_t nameSize = Le(header, 26, 2);
      b.Attributes = Le(header, 28, 4);
      EXPECT_EQ(b.HeaderSize, 32 + nameSize) << "at " << pos;
      b.Name = header.substr(32, nameSize);
    }
    // Flag 0x8000 means data follows the header. A file block's length is its packed size; for
    // other types it is the 4-byte field at offset 7.
    if (b.Flags & 0x8000) {
      const uint32_t added = b.Type == 0x74 ? b.Packed : Le(header, 7, 4);
      if (next + added > v.size()) {
        ADD_FAILURE() << "data of block at " << pos << " runs past the volume";
        break;
      }
      b.Data = v.substr(next, added);
      next += added;
    }
    out.Blocks.push_back(b);
    pos = next;
  }
  return out;
}

// Only file blocks are kept; the end block and any other type are dropped.
std::vector<tBlock> FileBlocks(const tVolume& v) {
  std::vector<tBlock> files;
  for (const tBlock& b : v.Blocks)
    if (b.Type == 0x74) files.push_back(b);
  return files;
}

struct tExtracted {
  std::string Name;
  std::string Data;
  bool Directory = false;
  // The defaulted comparison compares name, data and the directory flag.
  bool operator==(const tExtracted&) const = default;
};

std::ostream& operator<<(std::ostream& os, const tExtracted& e) {
  return os << (e.Directory ? "dir " : "file ") << e.Name << " (" << e.Data.size() << " bytes)";
}

// Extracts the way our installer walks a set: it moves to the next volume only while an entry
// continues into it. Also checks what every piece of a split entry must repeat, and that a
// piece that continues carries the CRC of its own bytes, the last one the whole file's. Fails
// the test when a volume is never reached.
// Compressed entries go through our decoder, one for the archive, continuing in a solid one.
std::vector<tExtracted> ExtractLikeInstaller(const std::vector<std::string>& volumes) {
  std::vector<tExtracted> out;
  // v is the index of the volume being read. Later volumes are parsed only when a piece carries
  // flag 0x0002, so a volume nothing continues into is never opened.
  std::size_t v = 0;
  const tVolume firstVolume = ParseVolume(volumes.at(0));
  // The main header's solid flag, 0x0008, decides whether packed entries continue the decoder's
  // state.
  const bool solid = (firstVolume.MainFlags & 0x0008) != 0;
  tRar15Decoder decoder;
  // This stays false until the first packed entry, which therefore always starts the decoder
  // fresh, even in a solid archive.
  bool decoded = false;
  std::vector<tBlock> blocks = FileBlocks(firstVolume);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    tBlock b = blocks[i];
    EXPECT_TRUE(b.HeaderCrcOk) << b.Name;
    // Flag 0x0001 marks a piece continued from the previous volume, which the first piece of an
    // entry cannot be.
    EXPECT_FALSE(b.Flags & 0x0001) << b.Name << " continues from nowhere";
    // The entry counts as a directory only when all three bits of 0x00E0 are set.
    tExtracted e{b.Name, b.Data, (b.Flags & 0x00E0) == 0x00E0};
    const tBlock first = b;
    while (b.Flags & 0x0002) {
      EXPECT_GE(b.Packed, 1u) << b.Name << " has an empty piece in volume " << v;
      // A piece that continues must carry the CRC of its own bytes, not that of the whole file.
      EXPECT_EQ(b.FileCrc, BitwiseCrc32(b.Data)) << b.Name << ": a continuing piece's own CRC";
      // A continuing piece has to be the last file block, because reading resumes at the first
      // block of the next volume.
      EXPECT_EQ(i + 1, blocks.size()) << b.Name << " continues but is not last in volume " << v;
      if (++v >= volumes.size()) {
        ADD_FAILURE() << b.Name << " continues past the last volume";
        return out;
      }
      blocks = FileBlocks(ParseVolume(volumes[v]));
      // i is reset to 0, so after this entry the outer loop goes on with block 1 of the new
      // volume.
      i = 0;
      if (blocks.empty()) {
        ADD_FAILURE() << "volume " << v << " holds no file block";
        return out;
      }
      b = blocks[0];
      EXPECT_TRUE(b.HeaderCrcOk) << b.Name;
      EXPECT_TRUE(b.Flags & 0x0001) << "volume " << v << " does not open with a continued piece";
      EXPECT_GE(b.Packed, 1u) << b.Name << " has an empty piece in volume " << v;
      EXPECT_EQ(b.Name, first.Name);
      EXPECT_EQ(b.Unpacked, first.Unpacked) << b.Name << ": every piece carries the full size";
      EXPECT_EQ(b.Method, first.Method) << b.Name;
      e.Data += b.Data;
    }
    // 0x30 means stored. Anything else must be method 0x33 with version 15, and the bytes of all
    // pieces are joined before decoding.
    if (first.Method != 0x30) {
      EXPECT_EQ(first.Method, 0x33) << e.Name;
      EXPECT_EQ(first.Version, 15) << e.Name;
      rar15test::tMemoryIo io(rar15test::tBytes(e.Data.begin(), e.Data.end()));
      // Stored entries never touch the decoder, so in a solid archive each packed entry continues
      // from the previous packed one.
      EXPECT_EQ(decoder.DecodeEntry(io, first.Unpacked, solid && decoded), 0) << e.Name;
      decoded = true;
      e.Data.assign(io.out.begin(), io.out.end());
    }
    EXPECT_EQ(first.Unpacked, e.Data.size()) << e.Name;
    // After the loop, b is the last piece, whose CRC must cover the whole extracted file.
    EXPECT_EQ(b.FileCrc, BitwiseCrc32(e.Data)) << e.Name << ": the last piece carries the whole CRC";
    out.push_back(e);
  }
  // Reaching the last index shows that every volume was reached through a continued entry.
  EXPECT_EQ(v + 1, volumes.size()) << "volumes after " << v << " are never reached";
  return out;
}

// The entries come out in layout order. Solid archives reorder them, which ExpectedInArchiveOrder
// accounts for.
std::vector<tExtracted> Expected(const tRarArchiveLayout& layout) {
  std::vector<tExtracted> out;
  for (const tRarEntryLayout& e : layout.Entries) out.push_back({e.Name, e.Data, e.Directory});
  return out;
}

// Deterministic pseudo-random bytes: a linear congruential step, keeping the top 8 bits of each
// state. The same size and seed always give the same string.
std::string Pattern(std::size_t size, unsigned seed) {
  std::string s(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = char(x >> 24);
  }
  return s;
}

// Every field other than name and data keeps the tRarEntryLayout default.
tRarEntryLayout File(std::string name, std::string data) {
  tRarEntryLayout e;
  e.Name = std::move(name);
  e.Data = std::move(data);
  return e;
}

tRarEntryLayout Dir(std::string name) {
  tRarEntryLayout e;
  e.Name = std::move(name);
  e.Directory = true;
  return e;
}

// Two hex digits and a space per byte, so gtest diffs show which byte differs: 0x5A becomes "5a ".
std::string Hex(const std::string& s) {
  std::ostringstream os;
  for (unsigned char c : s) os << std::hex << (c >> 4) << (c & 15) << ' ';
  return os.str();
}

// ---------------------------------------------------------------------------------------------
// File system helpers.

class tTempDir {
 public:
  tTempDir() {
    // mkdtemp replaces the X characters in place, so the template must be a writable array rather
    // than a string literal.
    char tmpl[] = "/tmp/rarwriter-XXXXXX";
    const char* made = ::mkdtemp(tmpl);
    if (!made) throw std::runtime_error("mkdtemp failed");
    path_ = made;
  }
  ~tTempDir() {
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::vector<std::string> ListDir(const std::string& dir) {
  // The names are sorted, so that comparisons do not depend on the order in which the directory is
  // listed.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) {
  // A missing file gives an empty string, because a failed stream yields an empty iterator range.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& data) {
  // Parent directories are created first. The temporary ofstream is flushed and closed at the end
  // of the statement.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

std::vector<std::string> ReadVolumes(const std::string& first) {
  std::vector<std::string> volumes;
  // The loop stops at the first volume name that does not exist; RarVolumeName gives an empty name
  // past its range, and an empty path does not exist.
  for (std::size_t i = 0; std::filesystem::exists(RarVolumeName(first, i)); ++i)
    volumes.push_back(ReadFile(RarVolumeName(first, i)));
  return volumes;
}

// ---------------------------------------------------------------------------------------------
// Byte layout

TEST(RarWriterLayout, SmallArchiveMatchesHandBuiltBytes) {
  tRarArchiveLayout layout;
  layout.EndOfArchive = true;
  layout.Entries.push_back(Dir("DOCS"));
  // Fixed DOS times keep the expected bytes independent of the clock.
  layout.Entries.back().DosTime = 0x5A8C6F00;
  layout.Entries.push_back(File("DOCS\\A.TXT", "hello"));
  layout.Entries.back().DosTime = 0x5A8C6F11;

  const unsigned char expected[] = {
      0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00,  // marker
      // main header: CRC, type, flags, size 13, reserved
      0xCF, 0x90, 0x73, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      // directory: CRC, type, flags 0x80E0, header size 36
      0x89, 0x58, 0x74, 0xE0, 0x80, 0x24, 0x00,
      0x00, 0x00, 0x00, 0x00,  // packed size
      0x00, 0x00, 0x00, 0x00,  // unpacked size
      0x00,                    // host OS
      0x00, 0x00, 0x00, 0x00,  // file CRC
      0x00, 0x6F, 0x8C, 0x5A,  // DOS time
      0x0F, 0x30,              // unpack version, method
      0x04, 0x00,              // name size
      0x10, 0x00, 0x00, 0x00,  // attributes
      'D', 'O', 'C', 'S',
      // file: CRC, type, flags 0x8000, header size 42
      0x11, 0x08, 0x74, 0x00, 0x80, 0x2A, 0x00,
      0x05, 0x00, 0x00, 0x00,  // packed size
      0x05, 0x00, 0x00, 0x00,  // unpacked size
      0x00,                    // host OS
      0x86, 0xA6, 0x10, 0x36,  // CRC-32 of "hello"
      0x11, 0x6F, 0x8C, 0x5A,  // DOS time
      0x0F, 0x30, 0x0A, 0x00, 0x20, 0x00, 0x00, 0x00,
      'D', 'O', 'C', 'S', '\\', 'A', '.', 'T', 'X', 'T',
      'h', 'e', 'l', 'l', 'o',
      // end of archive: CRC, type, flags 0x4000, size 7
      0xC4, 0x3D, 0x7B, 0x00, 0x40, 0x07, 0x00};
  const std::string want(reinterpret_cast<const char*>(expected), sizeof expected);

  // The hex comparison shows the position of the first differing byte, which raw binary strings
  // would not.
  const auto volumes = BuildRarArchive(layout);
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_EQ(Hex(volumes[0]), Hex(want));
}

TEST(RarWriterLayout, EmptyArchiveIsMarkerAndMainHeader) {
  const auto volumes = BuildRarArchive({});
  ASSERT_EQ(volumes.size(), 1u);
  // The default layout writes no entries and no end block, only the same 20 bytes that open the
  // hand-built archive above.
  EXPECT_EQ(Hex(volumes[0]), Hex(kMarkerBytes + std::string("\xCF\x90\x73\x00\x00\x0D\x00\x00"
                                                            "\x00\x00\x00\x00\x00",
                                                            13)));
}

TEST(RarWriterLayout, MainFlags) {
  struct tCase {
    const char* What;
    bool Solid;
    uint64_t VolumeSize;
    uint16_t Extra;
    uint16_t Want;  // in every volume
  };
  // Flag 0x0001 marks a set of volumes and 0x0008 a solid archive. A volume size larger than the
  // archive gives one volume with no volume flag, and MainFlagsExtra is ORed in as given.
  const tCase cases[] = {
      {"plain", false, 0, 0, 0x0000},
      {"solid", true, 0, 0, 0x0008},
      {"volumes", false, 200, 0, 0x0001},
      {"solid volumes", true, 200, 0, 0x0009},
      {"volume size larger than the archive", false, 100000, 0, 0x0000},
      {"crafted lock flag", false, 0, 0x0004, 0x0004},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.What);
    tRarArchiveLayout layout;
    layout.Solid = c.Solid;
    layout.VolumeSize = c.VolumeSize;
    layout.MainFlagsExtra = c.Extra;
    layout.Entries = {File("A", Pattern(500, 1)), File("B", "b")};
    const auto volumes = BuildRarArchive(layout);
    // Only the 200-byte case must split, since 500 bytes of A cannot fit in one volume.
    EXPECT_EQ(volumes.size() > 1, c.VolumeSize == 200);
    for (const std::string& v : volumes) {
      tVolume parsed = ParseVolume(v);
      EXPECT_EQ(parsed.MainFlags, c.Want);
      EXPECT_TRUE(parsed.MainCrcOk);
    }
    EXPECT_EQ(ExtractLikeInstaller(volumes), Expected(layout));
  }
}

// What each field of a file header holds, for ordinary and crafted entries.
TEST(RarWriterLayout, FileHeaderFields) {
  struct tWant {
    uint16_t Flags;
    uint32_t Packed, Unpacked, Crc, Attributes;
    uint8_t HostOs, Version, Method;
  };
  struct tCase {
    const char* What;
    tRarEntryLayout Entry;
    tWant Want;
  };
  const std::string longName(300, 'N');
  // The entry is taken by value, changed and returned, so each case gets its own modified copy of
  // File or Dir.
  auto with = [](tRarEntryLayout e, auto change) {
    change(e);
    return e;
  };
  const uint32_t crcAbc = 0x352441C2;  // CRC-32 of "abc"
  // With no attributes given, files get 0x20 and directories 0x10. On host 3 the given value is
  // written as is. The file with mode 0x81B4 has bit 0x10 set yet keeps flags 0x8000, so the
  // directory flags follow Directory alone. An empty file has CRC 0, and ExtraFlags are ORed into
  // the flags.
  const tCase cases[] = {
      {"plain file", File("A.TXT", "abc"), {0x8000, 3, 3, crcAbc, 0x20, 0, 15, 0x30}},
      {"empty file", File("E", ""), {0x8000, 0, 0, 0, 0x20, 0, 15, 0x30}},
      {"directory", Dir("D"), {0x80E0, 0, 0, 0, 0x10, 0, 15, 0x30}},
      {"directory on a Unix host",
       with(Dir("D"), [](auto& e) { e.HostOs = 3, e.Attributes = 0x41ED; }),
       {0x80E0, 0, 0, 0, 0x41ED, 3, 15, 0x30}},
      {"Unix file mode with bit 0x10", with(File("F", "abc"), [](auto& e) {
         e.HostOs = 3, e.Attributes = 0x81B4;
       }),
       {0x8000, 3, 3, crcAbc, 0x81B4, 3, 15, 0x30}},
      {"read-only", with(File("R", "abc"), [](auto& e) { e.Attributes = 0x01; }),
       {0x8000, 3, 3, crcAbc, 0x01, 0, 15, 0x30}},
      {"wrong CRC", with(File("C", "abc"), [](auto& e) { e.CrcOverride = 0xDEADBEEF; }),
       {0x8000, 3, 3, 0xDEADBEEF, 0x20, 0, 15, 0x30}},
      {"unpack version 20", with(File("V", "abc"), [](auto& e) { e.UnpackVersion = 20; }),
       {0x8000, 3, 3, crcAbc, 0x20, 0, 20, 0x30}},
      {"encrypted", with(File("X", "abc"), [](auto& e) { e.ExtraFlags = 0x0004; }),
       {0x8004, 3, 3, crcAbc, 0x20, 0, 15, 0x30}},
      {"compressed bytes given as is", with(File("Z", "\x01\x02"), [](auto& e) {
         // With method 0x33 the data is written as the packed bytes; unpacked size and CRC come
         // only from the overrides.
         e.Method = 0x33, e.UnpackedSizeOverride = 7, e.CrcOverride = 0x01020304;
       }),
       {0x8000, 2, 7, 0x01020304, 0x20, 0, 15, 0x33}},
      {"Win32 host", with(File("W", "abc"), [](auto& e) { e.HostOs = 2; }),
       {0x8000, 3, 3, crcAbc, 0x20, 2, 15, 0x30}},
      {"long name", File(longName, "abc"), {0x8000, 3, 3, crcAbc, 0x20, 0, 15, 0x30}},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.What);
    tRarArchiveLayout layout;
    layout.Entries = {c.Entry};
    const auto volumes = BuildRarArchive(layout);
    ASSERT_EQ(volumes.size(), 1u);
    const tVolume v = ParseVolume(volumes[0]);
    // One block only: the default layout writes no end block.
    ASSERT_EQ(v.Blocks.size(), 1u) << Hex(volumes[0]);
    const tBlock& b = v.Blocks[0];
    EXPECT_TRUE(b.HeaderCrcOk);
    EXPECT_EQ(b.Name, c.Entry.Name);
    EXPECT_EQ(b.Data, c.Entry.Data);
    EXPECT_EQ(b.Flags, c.Want.Flags);
    EXPECT_EQ(b.Packed, c.Want.Packed);
    EXPECT_EQ(b.Unpacked, c.Want.Unpacked);
    EXPECT_EQ(b.FileCrc, c.Want.Crc);
    EXPECT_EQ(b.Attributes, c.Want.Attributes);
    EXPECT_EQ(b.HostOs, c.Want.HostOs);
    EXPECT_EQ(b.Version, c.Want.Version);
    EXPECT_EQ(b.Method, c.Want.Method);
  }
}

TEST(RarWriterLayout, PackedSizeOverrideKeepsTheRealDataBytes) {
  tRarArchiveLayout layout;
  layout.Entries = {File("P", "abc")};
  layout.Entries[0].PackedSizeOverride = 1000;
  const auto volumes = BuildRarArchive(layout);
  ASSERT_EQ(volumes.size(), 1u);
  // The volume is 20 bytes, plus a 33-byte header (32 plus a 1-byte name), plus the 3 real data
  // bytes; only the packed size field at offset 27 says 1000.
  ASSERT_EQ(volumes[0].size(), 20u + 33 + 3);
  EXPECT_EQ(Le(volumes[0], 20 + 7, 4), 1000u);
  EXPECT_EQ(volumes[0].substr(20 + 33), "abc");
}

TEST(RarWriterLayout, NamesAreStoredByteForByte) {
  // The names cover traversal, an absolute path, a drive, mixed separators, an embedded zero byte,
  // UTF-8 and 1000 bytes. The writer must store each one unchanged.
  const std::string names[] = {"..\\x",          "/abs",
                               "C:\\x",          "a/b\\c",
                               "lower.txt",      std::string("nul\0in", 6),
                               "\xC3\xA9t\xC3\xA9", std::string(1000, 'L')};
  for (const std::string& name : names) {
    SCOPED_TRACE(name.substr(0, 40));
    tRarArchiveLayout layout;
    layout.Entries = {File(name, "x")};
    const auto blocks = FileBlocks(ParseVolume(BuildRarArchive(layout).at(0)));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].Name, name);
    EXPECT_TRUE(blocks[0].HeaderCrcOk);
  }
}

TEST(RarWriterLayout, RawBlocksAreWrittenVerbatimInPlace) {
  const std::string unknown("\x00\x00\x7A\x00\x00\x07\x00", 7);
  const std::string truncated("\x12\x34\x74", 3);
  tRarArchiveLayout layout;
  // Entries with RawBlock set are written exactly where they stand. The truncated 3-byte block
  // ends the volume, so this test slices bytes instead of parsing.
  layout.Entries = {File("A", "aa"), {}, File("B", "b"), {}};
  layout.Entries[1].RawBlock = unknown;
  layout.Entries[3].RawBlock = truncated;
  const std::string v = BuildRarArchive(layout).at(0);
  // A's block is 20 + 33 + 2: the main-header offset, a 33-byte header and its 2 data bytes.
  const std::size_t afterA = 20 + 33 + 2;
  EXPECT_EQ(Hex(v.substr(afterA, 7)), Hex(unknown));
  // The header of B must equal a standalone EncodeRarFileHeader with default fields, so a raw
  // block changes nothing around it.
  EXPECT_EQ(Hex(v.substr(afterA + 7, 33)), Hex(EncodeRarFileHeader([] {
              tRarFileHeader h;
              h.PackedSize = h.UnpackedSize = 1;
              h.FileCrc = 0x71BEEFF9;  // CRC-32 of "b"
              h.Name = "B";
              return h;
            }())));
  EXPECT_EQ(Hex(v.substr(v.size() - 3)), Hex(truncated));
}

TEST(RarWriterLayout, FieldsTooLargeAreRefused) {
  struct tCase {
    const char* What;
    tRarEntryLayout Entry;
  };
  tRarEntryLayout huge = File("HUGE", "");
  // A source that throws logic_error shows that the 4 GiB size is refused before any reading,
  // since only invalid_argument is accepted.
  huge.OpenSource = []() -> tRarReader { throw std::logic_error("must not be opened"); };
  // 2^32 does not fit the 4-byte size fields.
  huge.SourceSize = uint64_t(1) << 32;
  const tCase cases[] = {
      {"name longer than a header can hold", File(std::string(65535 - 32 + 1, 'n'), "")},
      {"content of 4 GiB", huge},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.What);
    tRarArchiveLayout layout;
    layout.Entries = {c.Entry};
    EXPECT_THROW(BuildRarArchive(layout), std::invalid_argument);
  }
  tRarArchiveLayout longest;
  longest.Entries = {File(std::string(65535 - 32, 'n'), "")};
  // The longest accepted name fills the header exactly: 20 bytes plus a 65535-byte header, with no
  // data.
  EXPECT_EQ(BuildRarArchive(longest).at(0).size(), 20u + 65535);
}

// ---------------------------------------------------------------------------------------------
// Volumes

TEST(RarWriterVolumes, OneFileOverThreeVolumes) {
  tRarArchiveLayout layout;
  // Each volume holds 20 + 37-byte header ("F.BIN" is 5 bytes) + 343 = 400. The last one gets 1000
  // - 686 = 314 data bytes, for 371 in all.
  layout.VolumeSize = 400;  // 380 bytes of room after marker and main header
  layout.Entries = {File("F.BIN", Pattern(1000, 7))};
  const auto volumes = BuildRarArchive(layout);
  ASSERT_EQ(volumes.size(), 3u);
  struct tWant {
    uint16_t Flags;
    uint32_t Packed;
    std::size_t VolumeBytes;
  };
  // The first piece has only 0x0002, the middle piece has 0x0002 and 0x0001, and the last piece
  // has 0x0001 alone.
  const tWant want[] = {{0x8002, 343, 400}, {0x8003, 343, 400}, {0x8001, 314, 371}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("volume " + std::to_string(i));
    EXPECT_EQ(volumes[i].size(), want[i].VolumeBytes);
    const auto blocks = FileBlocks(ParseVolume(volumes[i]));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].Flags, want[i].Flags);
    EXPECT_EQ(blocks[0].Packed, want[i].Packed);
    EXPECT_EQ(blocks[0].Unpacked, 1000u);
    // The pieces that continue carry the CRC of their own bytes; the last carries the CRC of all
    // 1000 bytes.
    EXPECT_EQ(blocks[0].FileCrc, i < 2 ? BitwiseCrc32(blocks[0].Data) : BitwiseCrc32(layout.Entries[0].Data));
  }
  EXPECT_EQ(ExtractLikeInstaller(volumes), Expected(layout));
}

// A following volume is reached only through a continued entry, so a header that would
// open a volume moves there together with the last byte of the entry before it.
TEST(RarWriterVolumes, HeaderThatDoesNotFitTakesTheLastDataByteAlong) {
  tRarArchiveLayout layout;
  // Room 380: file header 33 + 300 data leaves 47; the 45-byte header of "DIRECTORY\SUB" and
  // the 33-byte header of "E" cannot both stay.
  layout.VolumeSize = 400;
  layout.Entries = {File("A", Pattern(300, 3)), Dir("DIRECTORY\\SUB"), File("E", "")};
  const auto volumes = BuildRarArchive(layout);
  ASSERT_EQ(volumes.size(), 2u);
  const auto first = FileBlocks(ParseVolume(volumes[0]));
  const auto second = FileBlocks(ParseVolume(volumes[1]));
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(first[0].Flags, 0x8002);
  // The "DIRECTORY\SUB" header is 45 bytes and fits in the 47 left, but then "E" cannot. A's last
  // byte therefore moves on, giving 299 + 1 = 300.
  EXPECT_EQ(first[0].Packed, 299u);
  EXPECT_EQ(second[0].Flags, 0x8001);
  EXPECT_EQ(second[0].Packed, 1u);
  EXPECT_EQ(second[1].Name, "DIRECTORY\\SUB");
  EXPECT_EQ(second[2].Name, "E");
  EXPECT_EQ(ExtractLikeInstaller(volumes), Expected(layout));
}

// Every volume size gives either a refusal or a set that the installer's walk extracts whole,
// with no volume above the size; from a modest size on, always the latter. Catches off-by-one
// room accounting wherever it falls.
TEST(RarWriterVolumes, AnyVolumeSizeExtractsWholeOrIsRefused) {
  tRarArchiveLayout base;
  base.Entries = {Dir("D"),
                  File("D\\EMPTY", ""),
                  File("D\\ONE", "1"),
                  File("D\\SMALL.TXT", Pattern(40, 1)),
                  File("BIG.BIN", Pattern(3000, 2)),
                  Dir("D2"),
                  Dir("D2\\SUB"),
                  File("D2\\TWO", "22"),
                  File("LAST", Pattern(150, 3))};
  // The largest room ever needed: D, D\EMPTY, D\ONE and D\SMALL.TXT's header with one data
  // byte, which must share the first volume, plus marker, main header and end block.
  const uint64_t alwaysFits = 33 + 39 + 38 + 44 + 20 + 7;
  for (bool endBlock : {false, true}) {
    // Every size from 40 to 599 is tried, then every 37th size up to 3400, so each size near the
    // header boundaries is covered.
    for (uint64_t size = 40; size <= 3400; size += size < 600 ? 1 : 37) {
      SCOPED_TRACE("volume size " + std::to_string(size) + (endBlock ? " with end blocks" : ""));
      tRarArchiveLayout layout = base;
      layout.VolumeSize = size;
      layout.EndOfArchive = endBlock;
      std::vector<std::string> volumes;
      try {
        volumes = BuildRarArchive(layout);
      } catch (const std::invalid_argument& e) {
        ASSERT_LT(size, alwaysFits) << e.what();
        continue;
      }
      // No volume may exceed the requested size, even by a byte.
      for (const std::string& v : volumes) ASSERT_LE(v.size(), size);
      ASSERT_EQ(ExtractLikeInstaller(volumes), Expected(layout));
      if (endBlock) {
        for (std::size_t i = 0; i < volumes.size(); ++i) {
          const tVolume parsed = ParseVolume(volumes[i]);
          ASSERT_FALSE(parsed.Blocks.empty());
          EXPECT_EQ(parsed.Blocks.back().Type, 0x7B);
          // With end blocks on, every volume ends with type 0x7B; all but the last also carry
          // 0x0001, marking that another volume follows.
          EXPECT_EQ(parsed.Blocks.back().Flags, i + 1 < volumes.size() ? 0x4001 : 0x4000);
        }
      }
    }
  }
}

TEST(RarWriterVolumes, TooSmallVolumesAreRefused) {
  struct tCase {
    const char* What;
    uint64_t VolumeSize;
    std::vector<tRarEntryLayout> Entries;
    const char* Message;
  };
  // At 20 bytes no room is left at all. At 53, A's 33-byte header plus one byte is 34, over the 33
  // available. At 100, three 34-byte directory headers need 102 of 80. Each message names the
  // index and name of the entry.
  const tCase cases[] = {
      {"no room after the main header", 20, {File("A", "a")}, "leaves no room"},
      {"header plus one byte does not fit", 20 + 33, {File("A", "ab")}, "entry 0 (A)"},
      {"directories alone overflow the first volume", 100, {Dir("D1"), Dir("D2"), Dir("D3")},
       "entry 2 (D3)"},
      {"trailing directories overflow after the split", 120,
       {File("A", Pattern(200, 1)), Dir("D1"), Dir("D2"), Dir("D3")}, "entry"},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.What);
    tRarArchiveLayout layout;
    layout.VolumeSize = c.VolumeSize;
    layout.Entries = c.Entries;
    try {
      BuildRarArchive(layout);
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
}

TEST(RarWriterVolumes, VolumeNames) {
  struct tCase {
    std::string First;
    std::size_t Index;
    std::string Want;
  };
  // Index 0 is the first name itself. Index i from 1 on swaps the last extension for a letter from
  // r up and two digits: 12 gives r11, 101 gives s00, 900 gives z99. Past that the name is empty.
  // A name without an extension gets ".r00" appended, and a dot in a directory name does not
  // count.
  const tCase cases[] = {
      {"a.rar", 0, "a.rar"},        {"a.rar", 1, "a.r00"},
      {"a.rar", 2, "a.r01"},        {"a.rar", 100, "a.r99"},
      {"a.rar", 101, "a.s00"},      {"a.rar", 900, "a.z99"},
      {"a.rar", 901, ""},           {"dir.d/pkg", 1, "dir.d/pkg.r00"},
      {"x.tar.rar", 1, "x.tar.r00"}, {"/p/PKG.RAR", 12, "/p/PKG.r11"},
  };
  for (const tCase& c : cases)
    EXPECT_EQ(RarVolumeName(c.First, c.Index), c.Want) << c.First << " #" << c.Index;
}

// ---------------------------------------------------------------------------------------------
// Sources and files on disk

tRarEntryLayout Sourced(std::string name, std::string content, uint64_t announced,
                      std::shared_ptr<int> open = nullptr, std::shared_ptr<int> peak = nullptr) {
  // The entry's content comes only from OpenSource; announced can differ from the real content
  // length, to provoke size errors.
  tRarEntryLayout e;
  e.Name = std::move(name);
  e.SourceSize = announced;
  // Every OpenSource call makes a new reader starting at byte 0. It holds its own copy of content,
  // so two reads of the same entry see the same bytes.
  e.OpenSource = [content = std::move(content), open, peak]() -> tRarReader {
    std::shared_ptr<int> guard;
    if (open) {
      *peak = std::max(*peak, ++*open);
      // The deleter owns nothing. It decrements the counter when the last copy of the reader,
      // which captures guard, is destroyed, so the count follows the reader's lifetime.
      guard = std::shared_ptr<int>(open.get(), [open](int*) { --*open; });
    }
    // The position is shared, so copies of one reader move through the content together.
    auto pos = std::make_shared<std::size_t>(0);
    return [content, pos, guard](char* buf, std::size_t size) {
      // Hand out odd-sized bits to exercise short reads.
      std::size_t n = std::min({size, content.size() - *pos, std::size_t(777)});
      std::memcpy(buf, content.data() + *pos, n);
      *pos += n;
      return n;
    };
  };
  return e;
}

TEST(RarWriterSources, StreamedContentGivesTheSameBytesAsInMemoryContent) {
  auto open = std::make_shared<int>(0), peak = std::make_shared<int>(0);
  tRarArchiveLayout inMemory, streamed;
  inMemory.VolumeSize = streamed.VolumeSize = 2000;
  for (int i = 0; i < 5; ++i) {
    // The sizes are 0, 900, 1800, 2700 and 3600 bytes in 2000-byte volumes, so the set needs more
    // than two volumes and includes an empty source.
    const std::string name = "F" + std::to_string(i), data = Pattern(std::size_t(900 * i), unsigned(i));
    inMemory.Entries.push_back(File(name, data));
    streamed.Entries.push_back(Sourced(name, data, data.size(), open, peak));
  }
  const auto want = BuildRarArchive(inMemory);
  EXPECT_GT(want.size(), 2u);
  EXPECT_EQ(BuildRarArchive(streamed), want);
  EXPECT_EQ(*peak, 1) << "sources must be open one at a time";
  EXPECT_EQ(*open, 0) << "every source must be closed";
}

TEST(RarWriterSources, SourceThatDisagreesWithItsSizeIsAnError) {
  struct tCase {
    const char* What;
    std::string Content;
    uint64_t Announced;
    uint64_t VolumeSize;
    const char* Message;
  };
  // The "shorter across volumes" case fails only after pieces of the entry have already been laid
  // out across volumes.
  const tCase cases[] = {
      {"shorter", "abc", 5, 0, "ended after 3 of 5 bytes"},
      {"longer", "abcdef", 5, 0, "longer than the 5 bytes"},
      {"shorter across volumes", Pattern(100, 1), 500, 200, "ended after 100 of 500"},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.What);
    tRarArchiveLayout layout;
    layout.VolumeSize = c.VolumeSize;
    layout.Entries = {Sourced("S", c.Content, c.Announced)};
    try {
      BuildRarArchive(layout);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
}

TEST(RarWriterFiles, WritesTheSameVolumesAsInMemory) {
  tTempDir dir;
  tRarArchiveLayout layout;
  layout.VolumeSize = 1000;
  layout.Solid = true;
  // The big entry spans three volumes, so its CRC is patched into files already closed.
  layout.Entries = {Dir("DATA"), File("DATA\\BIG", Pattern(2500, 9)), File("DATA\\S", "s")};
  std::string error;
  ASSERT_TRUE(WriteRarArchive(dir / "pkg.rar", layout, &error)) << error;
  EXPECT_EQ(ListDir(dir.Path()),
            (std::vector<std::string>{"pkg.r00", "pkg.r01", "pkg.rar"}));
  // The files on disk must match the in-memory build byte for byte.
  EXPECT_EQ(ReadVolumes(dir / "pkg.rar"), BuildRarArchive(layout));
  EXPECT_EQ(ExtractLikeInstaller(ReadVolumes(dir / "pkg.rar")), Expected(layout));
}

TEST(RarWriterFiles, FailureLeavesNothingNewBehind) {
  struct tCase {
    const char* What;
    std::function<tRarArchiveLayout()> Layout;
    const char* Message;
  };
  // The cases fail while a later volume is being filled, at opening a source, and at the
  // volume-size check.
  const tCase cases[] = {
      {"source fails in the second volume",
       [] {
         tRarArchiveLayout s;
         s.VolumeSize = 300;
         s.Entries = {File("A", Pattern(400, 1)), Sourced("B", "short", 50)};
         return s;
       },
       "ended after 5 of 50"},
      {"source cannot be opened",
       [] {
         tRarArchiveLayout s;
         s.Entries = {File("A", "a"), File("B", "")};
         s.Entries[1].SourceSize = 1;
         s.Entries[1].OpenSource = []() -> tRarReader { throw std::runtime_error("B: gone"); };
         return s;
       },
       "B: gone"},
      {"volume too small", [] {
         tRarArchiveLayout s;
         s.VolumeSize = 30;
         s.Entries = {File("A", Pattern(400, 1))};
         return s;
       },
       "too small"},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.What);
    tTempDir dir;
    // The old files must still be there, with their old content, after every failure, and no new
    // names may appear.
    WriteFile(dir / "pkg.rar", "old archive");
    WriteFile(dir / "pkg.r00", "old volume");
    std::string error;
    EXPECT_FALSE(WriteRarArchive(dir / "pkg.rar", c.Layout(), &error));
    EXPECT_NE(error.find(c.Message), std::string::npos) << error;
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"pkg.r00", "pkg.rar"}));
    EXPECT_EQ(ReadFile(dir / "pkg.rar"), "old archive");
    EXPECT_EQ(ReadFile(dir / "pkg.r00"), "old volume");
  }
}

TEST(RarWriterFiles, UnwritableDestinationIsReported) {
  tTempDir dir;
  std::string error;
  // The parent directory does not exist; the error must name the path, and nothing may be created
  // in the temporary directory.
  EXPECT_FALSE(WriteRarArchive(dir / "missing/pkg.rar", {}, &error));
  EXPECT_NE(error.find("missing/pkg.rar"), std::string::npos) << error;
  EXPECT_TRUE(ListDir(dir.Path()).empty());
}

// ---------------------------------------------------------------------------------------------
// Compressed entries

tRarEntryLayout Packed(std::string name, std::string data) {
  tRarEntryLayout e = File(std::move(name), std::move(data));
  e.Compress = true;
  return e;
}

// First piece of every entry, by name, over all volumes.
std::map<std::string, tBlock> FirstPieces(const std::vector<std::string>& volumes) {
  // Blocks with 0x0001 are later pieces and are skipped; emplace keeps the first block seen under
  // each name.
  std::map<std::string, tBlock> first;
  for (const std::string& v : volumes)
    for (const tBlock& b : FileBlocks(ParseVolume(v)))
      if (!(b.Flags & 0x0001)) first.emplace(b.Name, b);
  return first;
}

// Solid archives hold entries without data first: other extractors lose track of the solid
// stream behind one.
std::vector<tExtracted> ExpectedInArchiveOrder(const tRarArchiveLayout& layout) {
  // Entries without data cover both directories and empty files. stable_partition keeps the order
  // within each group: A.TXT, D, D\B.TXT, E, D\SUB becomes D, E, D\SUB, A.TXT, D\B.TXT.
  std::vector<tExtracted> want = Expected(layout);
  if (layout.Solid)
    std::stable_partition(want.begin(), want.end(), [](const tExtracted& e) { return e.Data.empty(); });
  return want;
}

TEST(RarWriterPacked, EntriesDecodeBackInEveryLayout) {
  struct tCase {
    const char* What;
    bool Solid;
    uint64_t VolumeSize;
    bool Verify;
  };
  // The cases combine solid or not, with no volumes, 6000-byte volumes or 700-byte volumes, and
  // set VerifyPacked in two of them.
  const tCase cases[] = {
      {"plain", false, 0, false},         {"solid", true, 0, true},
      {"volumes", false, 6000, false},    {"solid volumes", true, 6000, true},
      {"small volumes", false, 700, false}, {"solid small volumes", true, 700, false},
  };
  const std::string text = TextLike(20000, 1);
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.What);
    tRarArchiveLayout layout;
    layout.Solid = c.Solid;
    layout.VolumeSize = c.VolumeSize;
    layout.VerifyPacked = c.Verify;
    layout.Entries = {Packed("README.TXT", text),       Dir("DOCS"),
                      Packed("DOCS\\PROG.EXE", BinaryLike(30000, 2)),
                      Packed("DOCS\\EMPTY", ""),        Packed("NOISE.BIN", RandomBytes(5000, 3)),
                      Packed("ONE", "1"),               Packed("COPY.TXT", text.substr(0, 9000)),
                      File("PLAIN.TXT", TextLike(3000, 4))};
    const auto volumes = BuildRarArchive(layout);
    for (const std::string& v : volumes) {
      if (c.VolumeSize) {
        EXPECT_LE(v.size(), c.VolumeSize);
      }
      // Every volume's main flags carry 0x0008 for solid and 0x0001 when there is more than one
      // volume.
      EXPECT_EQ(ParseVolume(v).MainFlags, (c.Solid ? 0x0008 : 0) | (volumes.size() > 1 ? 0x0001 : 0));
    }
    EXPECT_EQ(volumes.size() > 1, c.VolumeSize != 0);
    EXPECT_EQ(ExtractLikeInstaller(volumes), ExpectedInArchiveOrder(layout));
    // What does not shrink is stored, except in a solid archive, where a stored entry would
    // break the stream for other extractors.
    const std::map<std::string, uint8_t> methods = {
        {"README.TXT", 0x33}, {"DOCS", 0x30},  {"DOCS\\PROG.EXE", 0x33}, {"DOCS\\EMPTY", 0x30},
        {"NOISE.BIN", uint8_t(c.Solid ? 0x33 : 0x30)}, {"ONE", uint8_t(c.Solid ? 0x33 : 0x30)},
        {"COPY.TXT", 0x33}, {"PLAIN.TXT", 0x30}};
    const auto first = FirstPieces(volumes);
    for (const auto& [name, method] : methods) EXPECT_EQ(first.at(name).Method, method) << name;
    if (c.Solid) {
      // COPY.TXT is the first 9000 bytes of README.TXT, so in a solid archive it can be written as
      // copies from the earlier entry.
      EXPECT_LT(first.at("COPY.TXT").Packed, 100u) << "the copy refers back to README.TXT";
    }
  }
}

TEST(RarWriterPacked, SolidArchivePutsEntriesWithoutDataFirst) {
  for (bool solid : {false, true}) {
    SCOPED_TRACE(solid ? "solid" : "not solid");
    tRarArchiveLayout layout;
    layout.Solid = solid;
    layout.Entries = {Packed("A.TXT", TextLike(2000, 5)), Dir("D"), Packed("D\\B.TXT", TextLike(2000, 6)),
                      Packed("E", ""), Dir("D\\SUB")};
    std::vector<std::string> names;
    for (const tBlock& b : FileBlocks(ParseVolume(BuildRarArchive(layout).at(0)))) names.push_back(b.Name);
    // In the solid case D, E and D\SUB, which have no data, come first; each group keeps its
    // layout order.
    const std::vector<std::string> want =
        solid ? std::vector<std::string>{"D", "E", "D\\SUB", "A.TXT", "D\\B.TXT"}
              : std::vector<std::string>{"A.TXT", "D", "D\\B.TXT", "E", "D\\SUB"};
    EXPECT_EQ(names, want);
  }
}

// A piece that continues carries the CRC of its own packed bytes, the last the whole file's;
// every piece has the method, the unpacked size of the file and its own packed size.
TEST(RarWriterPacked, PiecesOfASplitEntry) {
  const std::string text = TextLike(30000, 7);
  tRarArchiveLayout layout;
  layout.VolumeSize = 1500;
  layout.Entries = {Packed("BIG.TXT", text)};
  const auto volumes = BuildRarArchive(layout);
  ASSERT_GE(volumes.size(), 3u);
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    SCOPED_TRACE("volume " + std::to_string(i));
    const auto blocks = FileBlocks(ParseVolume(volumes[i]));
    ASSERT_EQ(blocks.size(), 1u);
    const tBlock& b = blocks[0];
    const bool last = i + 1 == volumes.size();
    // 0x0001 is set on every piece after the first and 0x0002 on every piece but the last.
    EXPECT_EQ(b.Flags, 0x8000 | (i > 0 ? 0x0001 : 0) | (last ? 0 : 0x0002));
    EXPECT_EQ(b.Method, 0x33);
    EXPECT_EQ(b.Unpacked, text.size());
    // Each piece's packed size field matches the bytes that follow it.
    EXPECT_EQ(b.Packed, b.Data.size());
    EXPECT_EQ(b.FileCrc, last ? BitwiseCrc32(text) : BitwiseCrc32(b.Data));
  }
  EXPECT_EQ(ExtractLikeInstaller(volumes), Expected(layout));
}

TEST(RarWriterPacked, SourceThatMisbehavesIsAnError) {
  struct tCase {
    const char* What;
    tRarEntryLayout Entry;
    const char* Message;
  };
  // Random content is stored after all, so the source is read a second time.
  tRarEntryLayout changing = Packed("CHANGING", "");
  changing.SourceSize = 4000;
  // Each open returns new random content, seeded by the open count. The second read therefore
  // differs from the first, and the writer must notice.
  changing.OpenSource = [opened = std::make_shared<int>(0)]() {
    return Sourced("", RandomBytes(4000, uint64_t(++*opened)), 4000).OpenSource();
  };
  // sized streams compressible text whose announced size is wrong in one direction or the other.
  auto sized = [](std::string content, uint64_t announced) {
    tRarEntryLayout e = Sourced("SIZED", std::move(content), announced);
    e.Compress = true;
    return e;
  };
  const tCase cases[] = {
      {"changed between the two reads", changing, "changed while packing"},
      {"shorter than announced", sized(TextLike(3000, 1), 5000), "ended after 3000 of 5000 bytes"},
      {"longer than announced", sized(TextLike(3000, 1), 2000), "longer than the 2000 bytes"},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.What);
    tRarArchiveLayout layout;
    layout.Entries = {c.Entry};
    try {
      BuildRarArchive(layout);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
}

// Packed data beyond the memory limit goes to a file beside the archive, which is gone
// afterwards whether the archive was written or not.
TEST(RarWriterPacked, SpillFileLeavesNothingBehind) {
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "a later source fails" : "written");
    tTempDir dir;
    tRarArchiveLayout layout;
    // A 1000-byte limit is far below the packed size of 80 KB of input, so the spill file is
    // always used.
    layout.SpillMemoryLimit = 1000;
    layout.Solid = true;
    layout.Entries = {Packed("A.TXT", TextLike(40000, 8)), Packed("B.BIN", BinaryLike(40000, 9))};
    if (fail) {
      layout.Entries.push_back(Packed("C", ""));
      layout.Entries.back().SourceSize = 10;
      // In the failing case, entry C throws on open after A and B are packed, while spilled data
      // already exists.
      layout.Entries.back().OpenSource = []() -> tRarReader { throw std::runtime_error("C: gone"); };
    }
    std::string error;
    EXPECT_EQ(WriteRarArchive(dir / "pkg.rar", layout, &error), !fail) << error;
    // After success only the archive remains; after failure the directory is empty again, with no
    // spill file.
    EXPECT_EQ(ListDir(dir.Path()), fail ? std::vector<std::string>{} : std::vector<std::string>{"pkg.rar"});
    if (!fail) {
      EXPECT_EQ(ExtractLikeInstaller(ReadVolumes(dir / "pkg.rar")), Expected(layout));
    }
  }
}

TEST(RarWriterPacked, TheInstallersExtractorReadsEveryLayout) {
  for (int solid = 0; solid < 2; ++solid) {
    for (uint64_t volumeSize : {uint64_t(0), uint64_t(9000)}) {
      SCOPED_TRACE(std::string(solid ? "solid" : "not solid") + ", volume size " + std::to_string(volumeSize));
      tTempDir dir;
      tRarArchiveLayout layout;
      layout.Solid = solid;
      layout.VolumeSize = volumeSize;
      layout.Entries = {Dir("LIB"), Packed("LIB\\CORE.A", BinaryLike(40000, 10)),
                        Packed("README", TextLike(30000, 11)), Packed("DATA.BIN", RandomBytes(3000, 12)),
                        Packed("LIB\\CORE.TXT", TextLike(8000, 11))};
      std::string error;
      ASSERT_TRUE(WriteRarArchive(dir / "pkg.rar", layout, &error)) << error;
      // The installer's own extractor must read every combination of solid and split, with no
      // entry in error, and produce exactly the layout's files.
      tRarExtractor extractor(dir / "pkg.rar");
      EXPECT_EQ(extractor.Extract(dir / "out/", true), eOK);
      EXPECT_EQ(extractor.EntriesInError(), 0);
      EXPECT_EQ(FilesBelow(dir / "out", false), FilesOf(layout));
    }
  }
}

// Seeded random archives through the installer's extractor and through unar, an independent
// one: both must give back every file (bench/PackBench runs many more).
TEST(RarWriterPacked, AnIndependentExtractorAgrees) {
  // Without unar on the PATH the test is skipped rather than failed.
  if (std::system("command -v unar >/dev/null 2>&1") != 0) GTEST_SKIP() << "unar is not installed";
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const tRarArchiveLayout layout = RandomPackedArchive(seed);
    tTempDir dir;
    std::string error;
    ASSERT_TRUE(WriteRarArchive(dir / "set.rar", layout, &error)) << error;
    // The paths are quoted for the shell, and output is discarded because only the exit status is
    // checked.
    const std::string cmd = "unar -q -f -D -o '" + (dir / "theirs") + "' '" + (dir / "set.rar") + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    tRarExtractor extractor(dir / "set.rar");
    EXPECT_EQ(extractor.Extract(dir / "ours/", true), eOK);
    EXPECT_EQ(FilesBelow(dir / "ours", false), FilesOf(layout));
    // Both extractors must produce the layout's files, from the same 30 seeded archives.
    EXPECT_EQ(FilesBelow(dir / "theirs", true), FilesOf(layout));
  }
}

// ---------------------------------------------------------------------------------------------
// Helpers for the command

TEST(RarWriterHelpers, DosTimeFromLocalTime) {
  struct tCase {
    int Year, Month, Day, Hour, Minute, Second;
    uint32_t Want;
  };
  // The high half is (year - 1980) << 9 | month << 5 | day, and the low half is hour << 11 |
  // minute << 5 | seconds / 2. So 31 seconds stores 15, and 1980-01-01 00:00:00 is 0x00210000.
  // Times before 1980 or after 2107 are clamped to those limits.
  const tCase cases[] = {
      {2024, 2, 29, 13, 45, 31, (44u << 9 | 2u << 5 | 29u) << 16 | (13u << 11 | 45u << 5 | 15u)},
      {1980, 1, 1, 0, 0, 0, 0x00210000},
      {2107, 12, 31, 23, 59, 59, 0xFF9FBF7D},
      {1975, 6, 1, 12, 0, 0, 0x00210000},    // before the DOS epoch: clamped
      {2110, 6, 1, 12, 0, 0, 0xFF9FBF7D},    // past the last DOS year: clamped
      {1999, 12, 31, 23, 59, 58, (19u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u)},
  };
  for (const tCase& c : cases) {
    std::tm tm{};
    tm.tm_year = c.Year - 1900;
    tm.tm_mon = c.Month - 1;
    tm.tm_mday = c.Day;
    tm.tm_hour = c.Hour;
    tm.tm_min = c.Minute;
    tm.tm_sec = c.Second;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    EXPECT_EQ(ToDosTime(t), c.Want) << c.Year << "-" << c.Month << "-" << c.Day << " " << c.Hour
                                    << ":" << c.Minute << ":" << c.Second;
  }
}

TEST(RarWriterHelpers, VolumeSizeText) {
  struct tCase {
    const char* Text;
    std::optional<uint64_t> Want;
  };
  // k and K multiply by 1024, m and M by 1048576. Zero, a missing number, other suffixes,
  // fractions, signs, a doubled suffix and leading spaces are all refused. 18014398509481984 is
  // 2^54, so with k it would be 2^64 and overflow, while UINT64_MAX itself is accepted.
  const tCase cases[] = {
      {"1", 1},          {"100", 100},    {"64k", 65536},    {"64K", 65536},
      {"2m", 2097152},   {"2M", 2097152}, {"0", std::nullopt}, {"0k", std::nullopt},
      {"", std::nullopt}, {"k", std::nullopt}, {"12x", std::nullopt}, {"1.5m", std::nullopt},
      {"-1", std::nullopt}, {"1kk", std::nullopt}, {" 1", std::nullopt},
      {"99999999999999999999", std::nullopt}, {"18014398509481984k", std::nullopt},
      {"18446744073709551615", UINT64_MAX},
  };
  for (const tCase& c : cases) EXPECT_EQ(ParseRarVolumeSize(c.Text), c.Want) << "'" << c.Text << "'";
}

struct tTree {
  tTempDir Dir;
  // Every mode is set with chmod, so the process umask cannot change the expected attributes. The
  // tree includes a setuid file, a read-only file and an empty directory.
  tTree() {
    WriteFile(Dir / "src/docs/readme.txt", "read me\n");
    WriteFile(Dir / "src/docs/sub/deep.bin", Pattern(3000, 4));
    WriteFile(Dir / "src/a.txt", "a");
    WriteFile(Dir / "src/a-b.txt", "ab");
    WriteFile(Dir / "src/locked.txt", "locked");
    std::filesystem::create_directories(Dir / "src/empty");
    for (const char* dir : {"src/docs", "src/docs/sub", "src/empty"}) ::chmod((Dir / dir).c_str(), 0755);
    for (const char* file : {"src/docs/readme.txt", "src/docs/sub/deep.bin", "src/a.txt"})
      ::chmod((Dir / file).c_str(), 0644);
    ::chmod((Dir / "src/a-b.txt").c_str(), 04755);
    ::chmod((Dir / "src/locked.txt").c_str(), 0444);
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};  // 2001-09-09
    ::utimensat(AT_FDCWD, (Dir / "src/a.txt").c_str(), times, 0);
  }
};

struct tCollected {
  std::string Name;
  bool Directory;
  uint32_t Attributes;
  bool operator==(const tCollected&) const = default;
};

std::ostream& operator<<(std::ostream& os, const tCollected& c) {
  return os << c.Name << (c.Directory ? " dir " : " file ") << c.Attributes;
}

std::vector<tCollected> Summary(const std::vector<tRarEntryLayout>& entries) {
  std::vector<tCollected> out;
  // Unset attributes count as 0, so a missing value still compares.
  for (const auto& e : entries) out.push_back({e.Name, e.Directory, e.Attributes.value_or(0)});
  return out;
}

TEST(RarWriterCollect, WalksSortsAndRecordsUnixModes) {
  tTree tree;
  const std::string src = tree.Dir / "src";
  struct tCase {
    const char* What;
    std::vector<std::string> Paths;
    std::vector<tCollected> Want;
  };
  // Names are sorted with backslash separators, so "a-b.txt" comes before "a.txt" ('-' sorts
  // before '.'). The attributes are full st_mode values including type bits: 0100000 for files and
  // 040000 for directories.
  const std::vector<tCollected> everything = {
      {"a-b.txt", false, 0104755},         {"a.txt", false, 0100644},
      {"docs", true, 040755},              {"docs\\readme.txt", false, 0100644},
      {"docs\\sub", true, 040755},         {"docs\\sub\\deep.bin", false, 0100644},
      {"empty", true, 040755},             {"locked.txt", false, 0100444},
  };
  // Duplicates and "./a.txt" collapse into one entry, and naming a directory brings in all it
  // contains. A file named below an unnamed directory comes alone, with no entries for its
  // parents.
  const tCase cases[] = {
      {"the base itself", {"."}, everything},
      {"named in any order, with duplicates",
       {"locked.txt", "empty", "docs/readme.txt", "a.txt", "docs", "a-b.txt", "./a.txt"},
       everything},
      {"absolute path inside the base", {src + "/docs/sub"},
       {{"docs\\sub", true, 040755}, {"docs\\sub\\deep.bin", false, 0100644}}},
      {"a file below a directory not named", {"docs/sub/deep.bin"},
       {{"docs\\sub\\deep.bin", false, 0100644}}},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<tRarEntryLayout> entries;
    std::string error;
    ASSERT_TRUE(CollectRarEntries(src, c.Paths, {}, &entries, &error)) << error;
    EXPECT_EQ(Summary(entries), c.Want);
  }
}

TEST(RarWriterCollect, EntriesCarryTimeSizeAndContent) {
  tTree tree;
  std::vector<tRarEntryLayout> entries;
  std::string error;
  ASSERT_TRUE(CollectRarEntries(tree.Dir / "src", {"a.txt", "docs"}, {}, &entries, &error)) << error;
  ASSERT_EQ(entries.size(), 5u);
  // a.txt sorts first; its time comes from the file's modification time, set by tTree.
  EXPECT_EQ(entries[0].DosTime, ToDosTime(1000000000));
  EXPECT_EQ(entries[0].HostOs, rar::kHostUnix);
  tRarArchiveLayout layout;
  layout.Entries = entries;
  const auto got = ExtractLikeInstaller(BuildRarArchive(layout));
  const std::vector<tExtracted> want = {{"a.txt", "a", false},
                                        {"docs", "", true},
                                        {"docs\\readme.txt", "read me\n", false},
                                        {"docs\\sub", "", true},
                                        {"docs\\sub\\deep.bin", Pattern(3000, 4), false}};
  EXPECT_EQ(got, want);
}

TEST(RarWriterCollect, ExcludedFilesAreLeftOut) {
  tTree tree;
  std::vector<tRarEntryLayout> entries;
  std::string error;
  // Named through another spelling of the same file.
  ASSERT_TRUE(CollectRarEntries(tree.Dir / "src", {"."}, {tree.Dir / "src/docs/../a.txt"},
                                &entries, &error))
      << error;
  for (const auto& e : entries) EXPECT_NE(e.Name, "a.txt");
  EXPECT_EQ(entries.size(), 7u);
}

TEST(RarWriterCollect, BadPathsAreReported) {
  tTree tree;
  const std::string src = tree.Dir / "src";
  // A FIFO and a file with a backslash in its name are added, to be refused by the path checks.
  ASSERT_EQ(::mkfifo((src + "/pipe").c_str(), 0644), 0);
  WriteFile(src + "/odd/back\\slash", "x");
  struct tCase {
    const char* What;
    std::string Base;
    std::vector<std::string> Paths;
    std::string Message;
  };
  // Each error must name its cause: a missing path, a path outside the base, a non-regular file, a
  // backslash, an empty path, a base that is a file, or a missing base.
  const tCase cases[] = {
      {"missing", src, {"nope.txt"}, "nope.txt"},
      {"outside the base", src, {"../x"}, "outside"},
      {"absolute outside the base", src, {"/etc/hostname"}, "outside"},
      {"not a regular file", src, {"pipe"}, "not a regular file"},
      {"backslash in a name", src, {"odd"}, "backslash"},
      {"empty path", src, {""}, "empty path"},
      {"base is a file", src + "/a.txt", {"."}, "not a directory"},
      {"base is missing", tree.Dir / "none", {"."}, "none"},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<tRarEntryLayout> entries;
    std::string error;
    EXPECT_FALSE(CollectRarEntries(c.Base, c.Paths, {}, &entries, &error));
    EXPECT_NE(error.find(c.Message), std::string::npos) << error;
  }
}

// ---------------------------------------------------------------------------------------------
// The rarpack command, when it has been built beside the tests.

struct tRun {
  int Exit;
  std::string Out, Err;
};

// INSTALLER_BINARY_DIR comes from the build, as a compile definition.
std::string RarpackPath() { return std::string(INSTALLER_BINARY_DIR) + "/tools/archiver/rarpack"; }

tRun Rarpack(const tTempDir& dir, const std::string& args) {
  const std::string out = dir / "stdout", err = dir / "stderr";
  // The command runs in dir through the shell, so relative arguments resolve there; both streams
  // go to files inside dir.
  const std::string command = "cd '" + dir.Path() + "' && '" + RarpackPath() + "' " + args +
                              " >'" + out + "' 2>'" + err + "'";
  const int status = std::system(command.c_str());
  // A command killed by a signal gives -1 instead of an exit code.
  tRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
  // The capture files are removed, so directory listings in the tests see only what rarpack wrote.
  std::remove(out.c_str());
  std::remove(err.c_str());
  return run;
}

class RarpackCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp skips every command test when the binary is missing or not executable.
    if (::access(RarpackPath().c_str(), X_OK) != 0) GTEST_SKIP() << "rarpack not built";
  }
};

TEST_F(RarpackCommand, UsageErrors) {
  tTempDir dir;
  struct tCase {
    const char* Args;
    const char* Message;
  };
  // Each usage error must exit with 2 and print the usage text to stderr.
  const tCase cases[] = {
      {"", "need an archive name"},
      {"a.rar", "need an archive name"},
      {"-q a.rar x", "unknown option '-q'"},
      {"-v a.rar x", "bad volume size 'a.rar'"},
      {"-v 0 a.rar x", "bad volume size '0'"},
      {"-v 10q a.rar x", "bad volume size '10q'"},
      {"-C", "-C needs a value"},
      {"-m5 a.rar x", "unknown option '-m5'"},
  };
  for (const tCase& c : cases) {
    const tRun run = Rarpack(dir, c.Args);
    EXPECT_EQ(run.Exit, 2) << c.Args;
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << c.Args << "\n" << run.Err;
    EXPECT_NE(run.Err.find("usage: rarpack"), std::string::npos) << c.Args;
  }
  // No usage error may write a file, and -h prints the usage to stdout and exits 0.
  EXPECT_TRUE(ListDir(dir.Path()).empty());
  const tRun help = Rarpack(dir, "-h");
  EXPECT_EQ(help.Exit, 0);
  EXPECT_NE(help.Out.find("usage: rarpack"), std::string::npos);
}

TEST_F(RarpackCommand, PacksATreeIntoVolumes) {
  tTree tree;
  // The archive is built from the tree under src, with -m0, -s and -v 1k (1024-byte volumes).
  const tRun run = Rarpack(tree.Dir, "-m0 -s -v 1k -C src out.rar docs a.txt");
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  const auto volumes = ReadVolumes(tree.Dir / "out.rar");
  EXPECT_EQ(volumes.size(), 4u);
  for (const std::string& v : volumes) {
    EXPECT_LE(v.size(), 1024u);
    // 0x0009 is solid plus volumes, in every volume.
    EXPECT_EQ(ParseVolume(v).MainFlags, 0x0009);
  }
  const std::vector<tExtracted> want = {{"a.txt", "a", false},
                                        {"docs", "", true},
                                        {"docs\\readme.txt", "read me\n", false},
                                        {"docs\\sub", "", true},
                                        {"docs\\sub\\deep.bin", Pattern(3000, 4), false}};
  EXPECT_EQ(ExtractLikeInstaller(volumes), want);
}

TEST_F(RarpackCommand, CompressesUnlessToldToStore) {
  tTree tree;
  const std::string text = TextLike(50000, 1);
  WriteFile(tree.Dir / "src/docs/manual.txt", text);
  struct tCase {
    const char* Args;
    uint8_t ManualMethod, DeepMethod;  // deep.bin does not shrink
    uint16_t MainFlags;
  };
  // Without -m0, manual.txt is packed. deep.bin does not shrink and is packed only with -s, the
  // solid case.
  const tCase cases[] = {
      {"", 0x33, 0x30, 0x0000},
      {"-m0", 0x30, 0x30, 0x0000},
      {"-t", 0x33, 0x30, 0x0000},
      {"-s", 0x33, 0x33, 0x0008},
      {"-s -t -v 8k", 0x33, 0x33, 0x0009},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.Args);
    const tRun run = Rarpack(tree.Dir, std::string(c.Args) + " -C src out.rar docs");
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const auto volumes = ReadVolumes(tree.Dir / "out.rar");
    EXPECT_EQ(ParseVolume(volumes.at(0)).MainFlags, c.MainFlags);
    const auto first = FirstPieces(volumes);
    EXPECT_EQ(first.at("docs\\manual.txt").Method, c.ManualMethod);
    EXPECT_EQ(first.at("docs\\sub\\deep.bin").Method, c.DeepMethod);
    std::map<std::string, std::string> got;
    for (const tExtracted& e : ExtractLikeInstaller(volumes)) got[e.Name] = e.Data;
    EXPECT_TRUE(got["docs\\manual.txt"] == text);
    EXPECT_EQ(got["docs\\sub\\deep.bin"], Pattern(3000, 4));
    // The out.* files are removed after each case, so ReadVolumes cannot pick up stale volumes
    // left by an earlier case with more volumes.
    for (const std::string& name : ListDir(tree.Dir.Path()))
      if (name.rfind("out.", 0) == 0) std::remove((tree.Dir / name).c_str());
  }
}

TEST_F(RarpackCommand, RepackingInPlaceSkipsTheArchiveItself) {
  tTree tree;
  for (int pass = 0; pass < 2; ++pass) {
    // The archive is written inside the tree being packed. On the second pass, self.rar exists and
    // must not be packed into itself.
    const tRun run = Rarpack(tree.Dir, "-C src src/self.rar .");
    ASSERT_EQ(run.Exit, 0) << "pass " << pass << ": " << run.Err;
  }
  const auto entries = ExtractLikeInstaller(ReadVolumes(tree.Dir / "src/self.rar"));
  // Eight entries is the whole tree, with no self.rar.
  EXPECT_EQ(entries.size(), 8u);
  for (const auto& e : entries) EXPECT_EQ(e.Name.find("self"), std::string::npos) << e;
}

TEST_F(RarpackCommand, FailureKeepsTheOldArchive) {
  tTree tree;
  WriteFile(tree.Dir / "out.rar", "previous");
  struct tCase {
    const char* Args;
    const char* Message;
  };
  const tCase cases[] = {
      {"-C src out.rar docs missing.txt", "missing.txt"},
      {"-v 40 -C src out.rar docs", "too small"},
      {"-C src nodir/out.rar docs", "nodir/out.rar"},
  };
  for (const tCase& c : cases) {
    const tRun run = Rarpack(tree.Dir, c.Args);
    // These failures exit with 1, unlike usage errors, and leave "previous" and the tree exactly
    // as they were.
    EXPECT_EQ(run.Exit, 1) << c.Args;
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << c.Args << "\n" << run.Err;
    EXPECT_EQ(ListDir(tree.Dir.Path()), (std::vector<std::string>{"out.rar", "src"})) << c.Args;
    EXPECT_EQ(ReadFile(tree.Dir / "out.rar"), "previous") << c.Args;
  }
}

}  // namespace
