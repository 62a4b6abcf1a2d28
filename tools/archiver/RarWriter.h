#pragma once
// Writer for RAR 1.5 archives, stored or compressed: used by vendors to package a product and
// by tests to craft archives, hostile ones included.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "unrar/RarFormat.h"

// Hands out an entry's content in order: returns the number of bytes placed in buf (at most
// size), 0 at the end. Throws std::runtime_error on a read failure.
using tRarReader = std::function<std::size_t(char* buf, std::size_t size)>;


struct tRarEntryLayout {
  std::string Name;  // stored name bytes, exactly as given (no separator or case change)
  std::string Data;  // content, written as is (stored unless Method says otherwise)
  // Content from outside instead of Data: opened when the entry is written and dropped right
  // after, so a writer holds one source at a time. Must deliver exactly SourceSize bytes.
  std::function<tRarReader()> OpenSource;
  uint64_t SourceSize = 0;
  bool Directory = false;                 // flags 0x00E0; attributes default to 0x10
  std::optional<uint32_t> Attributes;     // default 0x20 for files, 0x10 for directories
  uint32_t DosTime = 0;                   // DOS date in the high word, time in the low word
  uint8_t HostOs = 0;                     // 0 MS-DOS, 1 OS/2, 2 Win32, 3 Unix
  uint8_t UnpackVersion = 15;
  uint8_t Method = rar::kMethodStored;
  // Compress with our RAR 1.5 encoder (method 0x33, unpack version 15, whatever Method and
  // UnpackVersion say); see PrepareRarArchive in RarPacking.h for fallback and order.
  bool Compress = false;
  uint16_t ExtraFlags = 0;                // ORed into the header flags, e.g. 0x0004 encrypted
  // Crafting: values written instead of the true ones (in every piece of a split entry).
  std::optional<uint32_t> CrcOverride;
  std::optional<uint32_t> PackedSizeOverride;
  std::optional<uint32_t> UnpackedSizeOverride;
  // Crafting: written verbatim in place of a file block (unknown blocks, truncated or broken
  // headers). Never split across volumes; every other field is ignored.
  std::optional<std::string> RawBlock;
};

struct tRarArchiveLayout {
  bool Solid = false;
  std::vector<tRarEntryLayout> Entries;
  uint64_t VolumeSize = 0;       // largest size of one volume file; 0 = a single file
  bool EndOfArchive = false;     // close every volume with a 7-byte end block (type 0x7B)
  uint16_t MainFlagsExtra = 0;   // crafting: ORed into the main header flags
  bool VerifyPacked = false;     // decode every compressed entry before anything is written
  uint64_t SpillMemoryLimit = uint64_t(64) << 20;  // compressed bytes held in memory, then a file
};

// All fields of a file block header; EncodeRarFileHeader adds the type, size and header CRC.
struct tRarFileHeader {
  uint16_t Flags = rar::kFileDataFollows;
  uint32_t PackedSize = 0;
  uint32_t UnpackedSize = 0;
  uint8_t HostOs = 0;
  uint32_t FileCrc = 0;
  uint32_t DosTime = 0;
  uint8_t UnpackVersion = 15;
  uint8_t Method = rar::kMethodStored;
  uint32_t Attributes = rar::kAttrArchive;
  std::string Name;
};

std::string EncodeRarMainHeader(uint16_t flags);
// Throws std::invalid_argument when the name does not fit the 16-bit header size.
std::string EncodeRarFileHeader(const tRarFileHeader& header);
std::string EncodeRarEndBlock(uint16_t flags);

// Name of volume `index` of a set whose first volume is firstVolume: index 0 is firstVolume
// itself, then the extension becomes r00..r99, s00..s99, ... z99. Empty past the last one.
std::string RarVolumeName(const std::string& firstVolume, std::size_t index);

// The archive in memory, one string per volume. Throws std::invalid_argument when the layout
// cannot be laid out (volume too small, name or size beyond the header fields) and
// std::runtime_error when a source fails.
std::vector<std::string> BuildRarArchive(const tRarArchiveLayout& layout);

// Writes the volumes to path, then RarVolumeName(path, 1), ... Content is streamed, so memory
// stays small whatever the sizes. Each volume is written under a temporary name and renamed
// only when all are complete; on failure nothing new is left behind. False with *error set on
// failure (error may be null).
bool WriteRarArchive(const std::string& path, const tRarArchiveLayout& layout, std::string* error);

// DOS date and time of t in local time; 2-second resolution, clamped to 1980..2107.
uint32_t ToDosTime(std::time_t t);

// "123", "64k", "2m" (binary multiples, either case) -> bytes; nullopt when malformed or 0.
std::optional<uint64_t> ParseRarVolumeSize(const std::string& text);

// Entries for files and directories on disk, as a Unix host stores them (the attributes are
// the file mode): each path is taken relative to baseDir, directories are walked recursively,
// and every entry's name is its path relative to baseDir with backslash separators. Directories come before their contents and
// the whole list is sorted by path components, duplicates dropped. Symbolic links are
// followed. File contents are read only when the archive is written. False with *error set
// when a path is missing, outside baseDir, not a regular file or directory, or unreadable.
// Existing files named in `exclude` (compared by identity, not by name) are left out, so an
// archive written into the tree being packed does not pack its own earlier copy.
bool CollectRarEntries(const std::string& baseDir, const std::vector<std::string>& paths,
                       const std::vector<std::string>& exclude,
                       std::vector<tRarEntryLayout>* entries, std::string* error);
