/*
 * Writes RAR 1.5-style archives, whole or split into volumes, to memory or to files. Entries are
 * first packed by PrepareRarArchive. Layout then assigns every piece of every entry to a volume
 * from sizes alone, and Emit streams each source once through a tSink, patching each file header's
 * CRC once the entry's data has been read. tFileSink writes temporary files and renames them only
 * in Commit. The remaining functions turn a Unix time into DOS time, parse volume sizes, and walk
 * a directory tree into entry layouts whose names are joined by backslashes.
 */
#include "RarWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "RarPacking.h"
#include "unrar/Crc32.h"

namespace {

constexpr std::size_t kCopyChunk = 64 * 1024;
constexpr uint64_t kMaxField32 = 0xFFFFFFFFu;
// The header's size field is 16 bits and counts the fixed part plus the name, so a longer name
// cannot be described.
constexpr std::size_t kMaxNameSize = 0xFFFF - rar::kFileHeaderFixedSize;
using rar::Put16;
using rar::Put32;

// Header encoders reserve the first two bytes with zeros and call this last, once every other byte
// is in place; the 16-bit check goes in low byte first.
void SealHeader(std::string& header) {
  uint16_t crc = rar::HeaderCheck(header.data(), header.size());
  header[0] = char(crc & 0xFF);
  header[1] = char(crc >> 8);
}

std::string Describe(const tRarEntryLayout& e, std::size_t index) {
  const bool cut = e.Name.size() > 60;  // crafted names can be huge
  return "entry " + std::to_string(index) + " (" + e.Name.substr(0, 60) + (cut ? "...)" : ")");
}

uint64_t HeaderBytes(const tRarEntryLayout& e) {
  return e.RawBlock ? e.RawBlock->size() : rar::kFileHeaderFixedSize + e.Name.size();
}

uint64_t DataBytes(const tRarEntryLayout& e) {
  if (e.RawBlock) return 0;
  return e.OpenSource ? e.SourceSize : e.Data.size();
}

void CheckEntry(const tRarEntryLayout& e, std::size_t index) {
  // Raw blocks are passed through untouched, so neither limit applies to them.
  if (e.RawBlock) return;
  if (e.Name.size() > kMaxNameSize)
    throw std::invalid_argument(Describe(e, index) + ": name of " +
                                std::to_string(e.Name.size()) + " bytes does not fit a header");
  if (DataBytes(e) > kMaxField32)
    throw std::invalid_argument(Describe(e, index) + ": " + std::to_string(DataBytes(e)) +
                                " bytes do not fit the 32-bit size fields");
}

// One stretch of an entry's data in one volume, preceded by its own header.
struct tPiece {
  std::size_t Entry;
  uint64_t Offset;
  uint64_t Length;
  bool ContinuedFrom;
  bool ContinuesIn;
};
using tVolumeLayout = std::vector<tPiece>;

// Decides from sizes alone which piece of which entry goes into which volume, so content can
// then be streamed in one pass. Our extractor moves on to the next volume only while an entry
// continues into it, so every volume after the first must open with a continued piece, and
// each piece carries at least one data byte.
std::vector<tVolumeLayout> Layout(const tRarArchiveLayout& wanted) {
  const auto& entries = wanted.Entries;
  for (std::size_t i = 0; i < entries.size(); ++i) CheckEntry(entries[i], i);
  std::vector<tVolumeLayout> volumes(1);
  // With no volume size, one volume holds every entry whole, in order.
  if (wanted.VolumeSize == 0) {
    for (std::size_t i = 0; i < entries.size(); ++i)
      volumes[0].push_back({i, 0, DataBytes(entries[i]), false, false});
    return volumes;
  }
  // Every volume repeats the marker and main header, and the end block when one is asked for, so
  // only the rest of VolumeSize is room for entries.
  const uint64_t fixed = rar::kMarkerSize + rar::kMainHeaderSize +
                         (wanted.EndOfArchive ? rar::kEndBlockSize : 0);
  const std::string sizeText = "volume size " + std::to_string(wanted.VolumeSize);
  if (wanted.VolumeSize <= fixed)
    throw std::invalid_argument(sizeText + " leaves no room for entries");
  const uint64_t capacity = wanted.VolumeSize - fixed;
  auto newVolume = [&] {
    // The bound matches RarVolumeName, which returns an empty name past index 900.
    if (volumes.size() >= 1 + 9 * 100)  // the r00..z99 names run out
      throw std::invalid_argument(sizeText + " needs more volumes than can be named");
    volumes.emplace_back();
  };

  uint64_t room = capacity;
  std::size_t i = 0;
  uint64_t offset = 0;  // data of entry i already placed in earlier volumes
  while (i < entries.size()) {
    const tRarEntryLayout& e = entries[i];
    const uint64_t header = HeaderBytes(e);
    const uint64_t rest = DataBytes(e) - offset;
    tVolumeLayout& volume = volumes.back();
    // An entry, or the rest of one, that fits with its header is placed whole; offset > 0 marks it
    // as continuing a piece from the previous volume.
    if (header + rest <= room) {
      volume.push_back({i, offset, rest, offset > 0, false});
      room -= header + rest;
      ++i;
      offset = 0;
      continue;
    }
    // Raw blocks are never split. Otherwise the room left after the header is filled. Example:
    // room 100, header 40 and 500 bytes left give a 60-byte piece, and the next volume starts with
    // the other 440 at offset 60.
    if (!e.RawBlock && room > header) {
      const uint64_t piece = room - header;  // >= 1, and < rest since it did not fit whole
      volume.push_back({i, offset, piece, offset > 0, true});
      offset += piece;
      newVolume();
      room = capacity;
      continue;
    }
    // The header cannot go here, and a new volume may not open with it: hand the last data
    // byte of the latest data-carrying entry to the next volume, with everything after it.
    auto last = std::find_if(volume.rbegin(), volume.rend(),
                             [](const tPiece& p) { return p.Length > 0; });
    // Example: the volume ends with a 10-byte piece of entry 3, and entry 4's 40-byte header meets
    // 30 bytes of room. The piece shrinks to 9 bytes and is marked as continuing, and placement
    // restarts at entry 3's tenth byte in a new volume. Pieces placed after it, which carry no
    // data (directories, raw blocks), are dropped and laid out again. A 1-byte piece would become
    // empty, so that case throws.
    if (last == volume.rend() || last->Length < 2)
      throw std::invalid_argument(sizeText + " is too small for " + Describe(e, i));
    last->Length -= 1;
    last->ContinuesIn = true;
    i = last->Entry;
    offset = last->Offset + last->Length;
    // last.base() points just past the shrunk piece, so the piece stays and everything after it
    // goes.
    volume.erase(last.base(), volume.end());
    newVolume();
    room = capacity;
  }
  return volumes;
}

// Where the archive bytes go: memory for tests, temporary files for the command.
class tSink {
 public:
  virtual ~tSink() = default;
  virtual void BeginVolume(std::size_t index) = 0;
  virtual void Write(const char* data, std::size_t size) = 0;
  virtual uint64_t Tell() const = 0;  // offset in the current volume
  // Overwrites bytes already written, in this or an earlier volume.
  virtual void Patch(std::size_t volume, uint64_t offset, const std::string& bytes) = 0;
  virtual void EndVolume() = 0;
  void Write(const std::string& s) { Write(s.data(), s.size()); }
};

// A source that opens without a reader is an error; in-memory data is read through a pointer into
// the entry, which must outlive the reader.
tRarReader OpenReader(const tRarEntryLayout& e) {
  if (e.OpenSource) {
    tRarReader reader = e.OpenSource();
    if (!reader) throw std::runtime_error(e.Name + ": source gave no reader");
    return reader;
  }
  const std::string* data = &e.Data;
  return [data, pos = std::size_t{0}](char* buf, std::size_t size) mutable {
    std::size_t n = std::min(size, data->size() - pos);
    std::memcpy(buf, data->data() + pos, n);
    pos += n;
    return n;
  };
}

// PackedSize holds only this piece's length, while UnpackedSize is the whole entry (or the
// override set for packed entries), so every piece of a split entry names the same unpacked size.
tRarFileHeader HeaderFor(const tRarEntryLayout& e, const tPiece& piece) {
  tRarFileHeader h;
  h.Flags = uint16_t(rar::kFileDataFollows | e.ExtraFlags);
  if (e.Directory) h.Flags |= rar::kFileDirectory;
  if (piece.ContinuedFrom) h.Flags |= rar::kFileContinuedFrom;
  if (piece.ContinuesIn) h.Flags |= rar::kFileContinuesIn;
  h.PackedSize = e.PackedSizeOverride.value_or(uint32_t(piece.Length));
  h.UnpackedSize = e.UnpackedSizeOverride.value_or(uint32_t(DataBytes(e)));
  h.HostOs = e.HostOs;
  h.FileCrc = e.CrcOverride.value_or(0);  // the true CRC is patched in once the data is read
  h.DosTime = e.DosTime;
  h.UnpackVersion = e.UnpackVersion;
  h.Method = e.Method;
  // Without explicit attributes, a directory gets the directory attribute and a file the archive
  // attribute.
  h.Attributes = e.Attributes.value_or(e.Directory ? rar::kAttrDirectory : rar::kAttrArchive);
  h.Name = e.Name;
  return h;
}

// Writes the laid-out volumes. The file CRC sits in the header before the data, so headers
// are written first and patched afterwards: a source is read exactly once. A piece that
// continues in the next volume carries the CRC of its own bytes, the last piece the whole
// file's (extractors that check every piece expect that).
void Emit(const tRarArchiveLayout& wanted, const std::vector<tRarPackedInfo>& info,
          const std::vector<tVolumeLayout>& layout, tSink& sink) {
  // The main flags are the same in every volume; the volume flag is set whenever the layout has
  // more than one volume.
  uint16_t mainFlags = wanted.MainFlagsExtra;
  if (wanted.Solid) mainFlags |= rar::kMainSolid;
  if (layout.size() > 1) mainFlags |= rar::kMainVolume;
  const std::string mainHeader = EncodeRarMainHeader(mainFlags);

  struct tPlaced {
    std::size_t Volume;
    uint64_t Offset;
    tRarFileHeader Header;
    uint32_t PieceCrc;
  };
  // placed, reader, crc and delivered belong to the entry in progress and survive the move to a
  // new volume, since a continued piece reads on from the same reader and running CRC.
  std::vector<tPlaced> placed;
  std::vector<char> buffer(kCopyChunk);
  tRarReader reader;
  uint32_t crc = 0xFFFFFFFFu;
  uint64_t delivered = 0;

  for (std::size_t v = 0; v < layout.size(); ++v) {
    sink.BeginVolume(v);
    sink.Write(rar::kMarker, rar::kMarkerSize);
    sink.Write(mainHeader);
    for (const tPiece& piece : layout[v]) {
      const tRarEntryLayout& e = wanted.Entries[piece.Entry];
      if (e.RawBlock) {
        sink.Write(*e.RawBlock);
        continue;
      }
      const uint64_t total = DataBytes(e);
      // A piece that is not continued starts an entry: it opens the source and resets the running
      // CRC, the byte count and the list of headers to patch.
      if (!piece.ContinuedFrom) {
        reader = OpenReader(e);
        crc = 0xFFFFFFFFu;
        delivered = 0;
        placed.clear();
      }
      // Each header is written with a placeholder CRC and its volume and offset are recorded, so
      // it can be rewritten in place once the data is known.
      placed.push_back({v, sink.Tell(), HeaderFor(e, piece), 0xFFFFFFFFu});
      sink.Write(EncodeRarFileHeader(placed.back().Header));
      uint32_t& pieceCrc = placed.back().PieceCrc;
      for (uint64_t left = piece.Length; left > 0;) {
        std::size_t want = std::size_t(std::min<uint64_t>(left, buffer.size()));
        std::size_t got = reader(buffer.data(), want);
        // A source that ends early or claims more than it was asked for stops the archive;
        // delivered tells how far it got.
        if (got == 0 || got > want)
          throw std::runtime_error(Describe(e, piece.Entry) + ": content ended after " +
                                   std::to_string(delivered) + " of " + std::to_string(total) +
                                   " bytes");
        crc = Crc32Update(crc, buffer.data(), got);
        pieceCrc = Crc32Update(pieceCrc, buffer.data(), got);
        sink.Write(buffer.data(), got);
        delivered += got;
        left -= got;
      }
      // Headers are patched only after the last piece, because the last one needs the CRC of the
      // whole content.
      if (piece.ContinuesIn) continue;
      // Probing one byte past the announced size catches a source that grew.
      if (reader(buffer.data(), 1) != 0)
        throw std::runtime_error(Describe(e, piece.Entry) + ": content is longer than the " +
                                 std::to_string(total) + " bytes announced");
      reader = nullptr;  // closes a file source before the next one opens
      const tRarPackedInfo& known = info.at(piece.Entry);
      // A stored fallback reads the source a second time; if its CRC differs from the one taken
      // while packing, the file changed in between.
      if (!known.Packed && known.ContentCrc && *known.ContentCrc != ~crc)
        throw std::runtime_error(Describe(e, piece.Entry) + ": changed while packing");
      if (!e.CrcOverride) {
        for (tPlaced& p : placed) {
          // Example for an entry in three pieces: the first two headers get the CRC of their own
          // bytes and the last gets the whole content's. For packed data the bytes read are
          // packed, so the last header takes ContentCrc from the packing pass instead of ~crc.
          p.Header.FileCrc = &p == &placed.back() ? (known.Packed ? *known.ContentCrc : ~crc) : ~p.PieceCrc;
          sink.Patch(p.Volume, p.Offset, EncodeRarFileHeader(p.Header));
        }
      }
    }
    if (wanted.EndOfArchive) {
      uint16_t flags = rar::kBlockSkipIfUnknown;
      // Every end block except the last volume's says that another volume follows.
      if (v + 1 < layout.size()) flags |= rar::kEndNextVolume;
      sink.Write(EncodeRarEndBlock(flags));
    }
    sink.EndVolume();
  }
}

class tMemorySink : public tSink {
 public:
  std::vector<std::string> Volumes;
  void BeginVolume(std::size_t) override { Volumes.emplace_back(); }
  void Write(const char* data, std::size_t size) override { Volumes.back().append(data, size); }
  uint64_t Tell() const override { return Volumes.back().size(); }
  // Patch replaces bytes in place without changing the volume's size.
  void Patch(std::size_t volume, uint64_t offset, const std::string& bytes) override {
    Volumes.at(volume).replace(std::size_t(offset), bytes.size(), bytes);
  }
  void EndVolume() override {}
};

std::string ErrnoText(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Volumes go to temporary files beside their final names; Commit renames them all, and the
// destructor removes whatever was not committed.
class tFileSink : public tSink {
 public:
  explicit tFileSink(std::string path) : path_(std::move(path)) {}
  tFileSink(const tFileSink&) = delete;
  tFileSink& operator=(const tFileSink&) = delete;
  // Closes the open volume and removes every temporary file that Commit did not rename, so an
  // exception at any step leaves only the final names that were already there.
  ~tFileSink() override {
    if (current_) std::fclose(current_);
    for (std::size_t i = 0; i < temps_.size(); ++i)
      if (!renamed_[i]) ::unlink(temps_[i].c_str());
  }

  void BeginVolume(std::size_t index) override {
    std::string final = RarVolumeName(path_, index);
    std::string temp;
    int fd = -1;
    // The pid and a counter over all volumes name a temporary file beside the final one. O_EXCL
    // refuses an existing file, so a collision moves on to the next name, for up to about a
    // hundred attempts. Mode 0666 is narrowed by the process umask.
    for (unsigned attempt = 0; fd < 0; ++attempt) {
      temp = final + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter_++);
      fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && (errno != EEXIST || attempt > 100))
        throw std::runtime_error(ErrnoText("cannot create " + final));
    }
    temps_.push_back(temp);
    finals_.push_back(final);
    renamed_.push_back(false);
    // Once fdopen succeeds, the stream owns fd; on failure fd is closed here, after errno has been
    // turned into the message.
    current_ = ::fdopen(fd, "w+b");
    if (!current_) {
      std::string message = ErrnoText("cannot open " + temp);
      ::close(fd);
      throw std::runtime_error(message);
    }
    // pos_ counts the bytes written to this volume, so Tell needs no seek.
    pos_ = 0;
  }

  void Write(const char* data, std::size_t size) override {
    if (std::fwrite(data, 1, size, current_) != size)
      throw std::runtime_error(ErrnoText("cannot write " + finals_.back()));
    pos_ += size;
  }

  uint64_t Tell() const override { return pos_; }

  void Patch(std::size_t volume, uint64_t offset, const std::string& bytes) override {
    // A patch to the open volume seeks the same stream and then returns to the end, so later
    // writes still append; an earlier volume is already closed and is reopened just for the patch.
    if (volume + 1 == temps_.size() && current_) {
      bool ok = ::fseeko(current_, off_t(offset), SEEK_SET) == 0 &&
                std::fwrite(bytes.data(), 1, bytes.size(), current_) == bytes.size() &&
                ::fseeko(current_, 0, SEEK_END) == 0;
      if (!ok) throw std::runtime_error(ErrnoText("cannot update " + finals_.back()));
      return;
    }
    std::FILE* f = std::fopen(temps_.at(volume).c_str(), "r+b");
    bool ok = f && ::fseeko(f, off_t(offset), SEEK_SET) == 0 &&
              std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose flushes the patch, so a failure there counts as a failed write.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) throw std::runtime_error(ErrnoText("cannot update " + finals_.at(volume)));
  }

  void EndVolume() override {
    std::FILE* f = std::exchange(current_, nullptr);
    // fclose flushes buffered data, so a write error may first show up here.
    if (std::fclose(f) != 0) throw std::runtime_error(ErrnoText("cannot write " + finals_.back()));
  }

  // The first volume last, so a set whose renaming failed half-way has no new first volume.
  void Commit() {
    for (std::size_t i = temps_.size(); i-- > 0;) {
      if (::rename(temps_[i].c_str(), finals_[i].c_str()) != 0)
        throw std::runtime_error(ErrnoText("cannot rename to " + finals_[i]));
      // renamed_ records each success, so the destructor removes only the temporaries that were
      // not yet renamed.
      renamed_[i] = true;
    }
  }

 private:
  std::string path_;
  std::vector<std::string> temps_, finals_;
  std::vector<bool> renamed_;
  std::FILE* current_ = nullptr;
  uint64_t pos_ = 0;
  unsigned counter_ = 0;
};

}  // namespace

// Two zero bytes hold the place of the check, then come the type, the flags, the header size and
// six zero bytes; SealHeader fills in the check.
std::string EncodeRarMainHeader(uint16_t flags) {
  std::string h;
  Put16(h, 0);
  h.push_back(char(rar::kTypeMain));
  Put16(h, flags);
  Put16(h, uint16_t(rar::kMainHeaderSize));
  h.append(6, '\0');
  SealHeader(h);
  return h;
}

std::string EncodeRarFileHeader(const tRarFileHeader& f) {
  // The name limit is checked again because this encoder can be called on its own.
  if (f.Name.size() > kMaxNameSize)
    throw std::invalid_argument("name of " + std::to_string(f.Name.size()) +
                                " bytes does not fit a header");
  std::string h;
  h.reserve(rar::kFileHeaderFixedSize + f.Name.size());
  Put16(h, 0);
  h.push_back(char(rar::kTypeFile));
  Put16(h, f.Flags);
  // The size field counts the whole header including the name, which matches HeaderBytes used by
  // Layout.
  Put16(h, uint16_t(rar::kFileHeaderFixedSize + f.Name.size()));
  Put32(h, f.PackedSize);
  Put32(h, f.UnpackedSize);
  h.push_back(char(f.HostOs));
  Put32(h, f.FileCrc);
  Put32(h, f.DosTime);
  h.push_back(char(f.UnpackVersion));
  h.push_back(char(f.Method));
  Put16(h, uint16_t(f.Name.size()));
  Put32(h, f.Attributes);
  h += f.Name;
  SealHeader(h);
  return h;
}

std::string EncodeRarEndBlock(uint16_t flags) {
  std::string h;
  Put16(h, 0);
  h.push_back(char(rar::kTypeEnd));
  Put16(h, flags);
  Put16(h, uint16_t(rar::kEndBlockSize));
  SealHeader(h);
  return h;
}

// Examples: ("a/b.rar", 1) gives "a/b.r00", index 101 gives "a/b.s00", index 900 gives "a/b.z99",
// and index 901 and beyond give an empty string. A dot counts as an extension only after the last
// slash, so "d.x/arc" becomes "d.x/arc.r00".
std::string RarVolumeName(const std::string& firstVolume, std::size_t index) {
  if (index == 0) return firstVolume;
  const std::size_t n = index - 1;
  if (n >= 9 * 100) return {};
  const std::size_t slash = firstVolume.rfind('/');
  const std::size_t dot = firstVolume.rfind('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  std::string name = hasExt ? firstVolume.substr(0, dot) : firstVolume;
  name += '.';
  name += char('r' + n / 100);
  name += char('0' + n / 10 % 10);
  name += char('0' + n % 10);
  return name;
}

std::vector<std::string> BuildRarArchive(const tRarArchiveLayout& wanted) {
  const tRarPreparedArchive prepared = PrepareRarArchive(wanted, "");
  const auto layout = Layout(prepared.Archive);
  tMemorySink sink;
  Emit(prepared.Archive, prepared.Info, layout, sink);
  return std::move(sink.Volumes);
}

bool WriteRarArchive(const std::string& path, const tRarArchiveLayout& wanted, std::string* error) {
  try {
    if (path.empty()) throw std::invalid_argument("no archive name");
    const tRarPreparedArchive prepared = PrepareRarArchive(wanted, path);
    const auto layout = Layout(prepared.Archive);
    tFileSink sink(path);
    Emit(prepared.Archive, prepared.Info, layout, sink);
    sink.Commit();
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}

// Converts to local time and packs it as a DOS date and time. The high half holds the years since
// 1980 in bits 9-15, the month in 5-8 and the day in 0-4. The low half holds the hour in 11-15,
// the minute in 5-10 and the seconds halved in 0-4, so odd seconds round down. Years outside the
// range clamp to the first or last value, and a failed conversion gives the earliest.
uint32_t ToDosTime(std::time_t t) {
  constexpr uint32_t kEarliest = (0u << 9 | 1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
  constexpr uint32_t kLatest = (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
  std::tm tm{};
  if (!::localtime_r(&t, &tm)) return kEarliest;
  const int year = tm.tm_year + 1900;
  if (year < 1980) return kEarliest;
  if (year > 2107) return kLatest;
  const uint32_t date = uint32_t(year - 1980) << 9 | uint32_t(tm.tm_mon + 1) << 5 | uint32_t(tm.tm_mday);
  const uint32_t time = uint32_t(tm.tm_hour) << 11 | uint32_t(tm.tm_min) << 5 | uint32_t(tm.tm_sec / 2);
  return date << 16 | time;
}

// Accepts decimal digits with an optional single k/K or m/M suffix meaning 1024 or 1024*1024.
// Examples: "650m" gives 681574400, while "10kb", "" and "0" give nothing. Digits that overflow 64
// bits, before or after scaling, also give nothing.
std::optional<uint64_t> ParseRarVolumeSize(const std::string& text) {
  std::size_t i = 0;
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const uint64_t digit = uint64_t(text[i] - '0');
    // value*10+digit passes UINT64_MAX exactly when value exceeds (UINT64_MAX-digit)/10, so the
    // test runs before the multiply.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (i == 0) return std::nullopt;
  uint64_t scale = 1;
  if (i + 1 == text.size()) {
    char c = text[i];
    if (c == 'k' || c == 'K') scale = 1024;
    else if (c == 'm' || c == 'M') scale = 1024 * 1024;
    else return std::nullopt;
  } else if (i != text.size()) {
    return std::nullopt;
  }
  if (value == 0 || value > UINT64_MAX / scale) return std::nullopt;
  return value * scale;
}

namespace {

namespace fs = std::filesystem;

struct tFound {
  std::vector<std::string> Parts;  // path below the base directory
  std::string Path;                // as opened on disk
  struct stat Stat;
};

using tFileId = std::pair<dev_t, ino_t>;

class tCollector {
 public:
  // Excluded holds device and inode pairs, so an exclusion matches the file by whatever path it is
  // reached.
  std::set<tFileId> Excluded;
  std::vector<tFound> Found;

  // Follows symbolic links, since it uses stat. Regular files and directories go into Found with
  // their parts, but the starting directory is added only when parts is non-empty, that is, when
  // it is not the base itself. Children are visited in sorted name order.
  void Walk(const std::string& path, std::vector<std::string>& parts) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) throw std::runtime_error(ErrnoText(path));
    if (Excluded.count({st.st_dev, st.st_ino})) return;
    if (S_ISREG(st.st_mode)) {
      if (uint64_t(st.st_size) > kMaxField32)
        throw std::runtime_error(path + ": too large for the archive (4 GiB at most)");
      Found.push_back({parts, path, st});
      return;
    }
    if (!S_ISDIR(st.st_mode)) throw std::runtime_error(path + ": not a regular file or directory");
    // ancestors_ holds only the directories on the current path, erased on the way out. A
    // directory reached through separate branches is walked each time, while one reached again
    // from inside itself throws.
    if (!ancestors_.insert({st.st_dev, st.st_ino}).second)
      throw std::runtime_error(path + ": directory loop through a symbolic link");
    if (!parts.empty()) Found.push_back({parts, path, st});
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
      names.push_back(it->path().filename().string());
    if (ec) throw std::runtime_error(path + ": " + ec.message());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      parts.push_back(name);
      Walk(path + "/" + name, parts);
      parts.pop_back();
    }
    ancestors_.erase({st.st_dev, st.st_ino});
  }

 private:
  std::set<tFileId> ancestors_;
};

// Parts are joined with backslashes, the separator in archive names, so a backslash inside a part
// would split it when read back and is refused.
tRarEntryLayout EntryFor(const tFound& f) {
  tRarEntryLayout e;
  for (const std::string& part : f.Parts) {
    if (part.find('\\') != std::string::npos)
      throw std::runtime_error(f.Path + ": the name holds a backslash, which reads as a separator");
    e.Name += (e.Name.empty() ? "" : "\\") + part;
  }
  e.DosTime = ToDosTime(f.Stat.st_mtime);
  // Packed on a Unix host: the attributes are the whole mode, so permissions such as the
  // executable bits come out again.
  e.HostOs = rar::kHostUnix;
  e.Attributes = uint32_t(f.Stat.st_mode);
  if (S_ISDIR(f.Stat.st_mode)) {
    e.Directory = true;
    return e;
  }
  e.SourceSize = uint64_t(f.Stat.st_size);
  // The file opens only when the writer asks for a reader, and the shared_ptr closes it when the
  // last copy of the reader goes away. A short read with ferror set throws; a short read at end of
  // file just returns fewer bytes.
  e.OpenSource = [path = f.Path]() -> tRarReader {
    std::FILE* raw = std::fopen(path.c_str(), "rb");
    if (!raw) throw std::runtime_error(ErrnoText(path));
    std::shared_ptr<std::FILE> file(raw, &std::fclose);
    return [file, path](char* buf, std::size_t size) {
      std::size_t n = std::fread(buf, 1, size, file.get());
      if (n < size && std::ferror(file.get())) throw std::runtime_error(ErrnoText(path));
      return n;
    };
  };
  return e;
}

}  // namespace

// Each path is taken relative to baseDir, or may be absolute inside it. The collected files and
// directories come back sorted by path parts, with duplicates removed.
bool CollectRarEntries(const std::string& baseDir, const std::vector<std::string>& paths,
                       const std::vector<std::string>& exclude,
                       std::vector<tRarEntryLayout>* entries, std::string* error) {
  try {
    const std::string base = baseDir.empty() ? "." : baseDir;
    struct stat st{};
    if (::stat(base.c_str(), &st) != 0) throw std::runtime_error(ErrnoText(base));
    if (!S_ISDIR(st.st_mode)) throw std::runtime_error(base + ": not a directory");
    const fs::path baseAbs = fs::absolute(base).lexically_normal();

    tCollector collector;
    // Exclusions that cannot be stat'ed are ignored.
    for (const std::string& name : exclude)
      if (::stat(name.c_str(), &st) == 0) collector.Excluded.insert({st.st_dev, st.st_ino});

    for (const std::string& path : paths) {
      if (path.empty()) throw std::runtime_error("empty path");
      // Normalizing works on the text alone. Example: with base /x/b, the path /x/b/s/../f becomes
      // f. The path "." walks the whole base without adding the base itself, and ../o is outside
      // and throws.
      fs::path rel = fs::path(path).lexically_normal();
      if (rel.is_absolute()) rel = rel.lexically_relative(baseAbs);
      std::vector<std::string> parts;
      for (const fs::path& part : rel)
        if (part != "." && !part.empty()) parts.push_back(part.string());
      if (rel.empty() || (!parts.empty() && parts.front() == ".."))
        throw std::runtime_error(path + ": outside of " + base);
      std::string onDisk = base;
      for (const std::string& part : parts) onDisk += "/" + part;
      collector.Walk(onDisk, parts);
    }

    auto& found = collector.Found;
    // Sorting the part vectors lexicographically puts a directory just before its contents.
    // stable_sort followed by unique keeps the first of any path named twice, for example by
    // overlapping arguments.
    std::stable_sort(found.begin(), found.end(),
                     [](const tFound& a, const tFound& b) { return a.Parts < b.Parts; });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const tFound& a, const tFound& b) { return a.Parts == b.Parts; }),
                found.end());
    entries->clear();
    for (const tFound& f : found) entries->push_back(EntryFor(f));
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}
