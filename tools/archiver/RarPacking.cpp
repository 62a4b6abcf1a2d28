/*
 * Packs the entries marked for compression before the archive is written. Each entry's content
 * streams through one tRar15Encoder into a tRarSpill, and the content CRC is taken on the way. The
 * entry is then rewritten to read its packed bytes back from the spill. tRarSpill keeps packed
 * bytes in a string up to a limit, then moves them to an unlinked file and serves reads from
 * either. When asked, every packed range is decoded again through tSpillCheck and checked against
 * the recorded size and CRC before the writer sees it.
 */
#include "RarPacking.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "Rar15Encoder.h"
#include "unrar/Crc32.h"
#include "unrar/Rar15Decoder.h"

// Packed bytes of every entry, end to end.
class tRarSpill {
 public:
  // An empty beside_ keeps everything in memory, whatever the limit.
  tRarSpill(std::string beside, uint64_t memoryLimit)
      : beside_(std::move(beside)), limit_(memoryLimit) {}
  tRarSpill(const tRarSpill&) = delete;
  tRarSpill& operator=(const tRarSpill&) = delete;
  ~tRarSpill() {
    if (fd_ >= 0) ::close(fd_);
  }

  uint64_t Size() const { return size_; }

  void Append(const uint8_t* data, std::size_t n) {
    // The move happens before the append that would pass the limit, and only once: after it fd_
    // stays open and every later append goes to the file.
    if (fd_ < 0 && !beside_.empty() && memory_.size() + n > limit_) MoveToFile();
    if (fd_ < 0) {
      memory_.append(reinterpret_cast<const char*>(data), n);
    } else {
      for (std::size_t done = 0; done < n;) {
        // Writes at size_ rather than at the file position, so appends after a Truncate overwrite
        // the dropped bytes in place.
        const ssize_t w = ::pwrite(fd_, data + done, n - done, off_t(size_ + done));
        if (w < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as a failure, so the loop cannot spin forever.
        if (w <= 0) throw std::runtime_error(Failure("cannot write"));
        done += std::size_t(w);
      }
    }
    size_ += n;
  }

  // Drops everything from `size` on (an entry that is stored after all).
  void Truncate(uint64_t size) {
    size_ = size;
    // In file mode only size_ moves back; Append and Read both go by size_, so bytes past it are
    // never read.
    if (fd_ < 0) memory_.resize(std::size_t(size));
  }

  std::size_t Read(uint64_t offset, char* buf, std::size_t n) const {
    // Clamps the request to the bytes between offset and size_, so an offset at or past the end
    // reads 0 bytes; the file path may still return fewer than asked, and callers loop.
    n = std::size_t(std::min<uint64_t>(n, size_ - std::min(offset, size_)));
    if (fd_ < 0) {
      std::memcpy(buf, memory_.data() + offset, n);
      return n;
    }
    for (;;) {
      const ssize_t r = ::pread(fd_, buf, n, off_t(offset));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) throw std::runtime_error(Failure("cannot read"));
      return std::size_t(r);
    }
  }

 private:
  // The file goes beside the archive and loses its name at once, so nothing is left behind
  // on any path out, a crash included.
  void MoveToFile() {
    for (unsigned attempt = 0; fd_ < 0; ++attempt) {
      // The pid and attempt number make a name that O_EXCL then proves unused; an existing file
      // moves on to the next attempt, and any other error, or more than a hundred collisions,
      // throws.
      name_ = beside_ + ".spill" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
      fd_ = ::open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd_ < 0 && (errno != EEXIST || attempt > 100))
        throw std::runtime_error(Failure("cannot create"));
    }
    ::unlink(name_.c_str());
    // size_ goes to 0 because Append writes at size_ and adds n to it, so the held bytes land at
    // offset 0 of the file and size_ ends where it was.
    std::string held;
    held.swap(memory_);
    size_ = 0;
    Append(reinterpret_cast<const uint8_t*>(held.data()), held.size());
  }
  std::string Failure(const char* what) const {
    return std::string(what) + " the temporary file " + name_ + ": " + std::strerror(errno);
  }

  std::string beside_;
  uint64_t limit_;
  std::string memory_;
  std::string name_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

namespace {

constexpr uint8_t kMethodPacked = 0x33;  // the five RAR 1.5 methods share one format

std::string Label(const tRarEntryLayout& e) {
  return e.Name.size() > 60 ? e.Name.substr(0, 60) + "..." : e.Name;
}

bool HasData(const tRarEntryLayout& e) {
  // Raw blocks never count as data here; a source's announced size is taken at its word until
  // encoding reads it.
  return !e.RawBlock && (e.OpenSource ? e.SourceSize : e.Data.size()) > 0;
}

tRarReader ContentReader(const tRarEntryLayout& e) {
  if (e.OpenSource) {
    tRarReader reader = e.OpenSource();
    if (!reader) throw std::runtime_error(Label(e) + ": source gave no reader");
    return reader;
  }
  // Reads e.Data through a pointer, so the entry must outlive the reader; pos never passes the
  // size, so n is 0 at the end.
  return [data = &e.Data, pos = std::size_t{0}](char* buf, std::size_t size) mutable {
    const std::size_t n = std::min(size, data->size() - pos);
    std::memcpy(buf, data->data() + pos, n);
    pos += n;
    return n;
  };
}

// Feeds the decoder one packed entry from the spill and checks what comes out.
class tSpillCheck : public tRar15Io {
 public:
  tSpillCheck(const tRarSpill& spill, uint64_t offset, uint64_t size)
      : spill_(spill), at_(offset), end_(offset + size) {}
  // Limits every read to end_, so the decoder cannot run on into the next entry's packed bytes in
  // the spill.
  int32_t ReadPacked(uint8_t* buf, int32_t count) override {
    const std::size_t n =
        spill_.Read(at_, reinterpret_cast<char*>(buf), std::size_t(std::min<uint64_t>(uint64_t(count), end_ - at_)));
    at_ += n;
    return int32_t(n);
  }
  int32_t WriteUnpacked(const uint8_t* buf, int32_t count) override {
    crc_ = Crc32Update(crc_, buf, std::size_t(count));
    return count;
  }
  uint32_t Crc() const { return ~crc_; }

 private:
  const tRarSpill& spill_;
  uint64_t at_, end_;
  uint32_t crc_ = 0xFFFFFFFFu;
};

struct tPackedRange {
  std::size_t Entry;
  uint64_t Offset, Size, Unpacked;
  uint32_t Crc;
};

// Decodes every packed entry with our extractor's decoder, in order, so that nothing it
// cannot read gets written.
void Verify(const tRarPreparedArchive& prepared, const std::vector<tPackedRange>& ranges) {
  // One decoder serves the whole list: in a solid archive each entry after the first continues its
  // model and history, just as the encoder carried them on.
  tRar15Decoder decoder;
  bool first = true;
  for (const tPackedRange& r : ranges) {
    tSpillCheck check(*prepared.Spill, r.Offset, r.Size);
    const int result = decoder.DecodeEntry(check, r.Unpacked, prepared.Archive.Solid && !first);
    first = false;
    if (result != 0 || check.Crc() != r.Crc)
      throw std::logic_error(Label(prepared.Archive.Entries[r.Entry]) +
                             ": packed data does not decode back to the content");
  }
}

}  // namespace

tRarPreparedArchive PrepareRarArchive(const tRarArchiveLayout& wanted, const std::string& spillBeside) {
  tRarPreparedArchive prepared;
  prepared.Archive = wanted;
  auto& entries = prepared.Archive.Entries;
  // When no entry is to be packed, the layout comes back unchanged, with no spill and default
  // records in Info.
  const bool packing = std::any_of(entries.begin(), entries.end(),
                                   [](const tRarEntryLayout& e) { return e.Compress && HasData(e); });
  prepared.Info.resize(entries.size());
  if (!packing) return prepared;
  // The partition happens before packing, so Info and ranges index entries in their final order.
  if (wanted.Solid)
    std::stable_partition(entries.begin(), entries.end(),
                          [](const tRarEntryLayout& e) { return !e.RawBlock && !HasData(e); });

  prepared.Spill = std::make_shared<tRarSpill>(spillBeside, wanted.SpillMemoryLimit);
  tRarSpill& spill = *prepared.Spill;
  tRar15Encoder encoder;
  std::vector<tPackedRange> ranges;
  std::vector<char> probe(1);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    tRarEntryLayout& e = entries[i];
    if (!e.Compress || e.RawBlock) continue;
    // Empty content is never encoded; it is marked stored with the same unpack version.
    if (!HasData(e)) {
      e.Method = rar::kMethodStored;
      e.UnpackVersion = 15;
      continue;
    }
    const uint64_t size = e.OpenSource ? e.SourceSize : e.Data.size();
    if (size > 0xFFFFFFFFu)
      throw std::invalid_argument(Label(e) + ": " + std::to_string(size) +
                                  " bytes do not fit the 32-bit size fields");
    uint32_t crc = 0xFFFFFFFFu;
    const uint64_t offset = spill.Size();
    uint64_t packed = 0;
    {
      tRarReader source = ContentReader(e);
      // The CRC covers each chunk as the encoder takes it; a count larger than the request is not
      // hashed, since the match finder throws on it.
      const tRar15Input input = [&](char* buf, std::size_t n) {
        const std::size_t got = source(buf, n);
        if (got <= n) crc = Crc32Update(crc, buf, got);
        return got;
      };
      // Non-solid entries start from a fresh model; in a solid archive the encoder carries on from
      // the previous packed entry.
      if (!wanted.Solid) encoder.Reset();
      try {
        packed = encoder.EncodeEntry(input, size, [&](const uint8_t* d, std::size_t n) { spill.Append(d, n); });
      } catch (const std::runtime_error& failure) {
        throw std::runtime_error(Label(e) + ": " + failure.what());
      }
      // One extra byte read after encoding shows whether the source holds more than the announced
      // size.
      if (source(probe.data(), 1) != 0)
        throw std::runtime_error(Label(e) + ": content is longer than the " + std::to_string(size) +
                                 " bytes announced");
    }
    crc = ~crc;
    prepared.Info[i].ContentCrc = crc;
    // Only non-solid entries may fall back to stored: in a solid group the encoder has already
    // taken this entry into its history, and the next entry's packed bytes build on it. Example:
    // 1000 bytes that pack to 1000 or more are stored.
    if (!wanted.Solid && packed >= size) {
      spill.Truncate(offset);  // stored is smaller: the writer reads the source again
      e.Method = rar::kMethodStored;
      e.UnpackVersion = 15;
      continue;
    }
    prepared.Info[i].Packed = true;
    ranges.push_back({i, offset, packed, size, crc});
    e.Data.clear();
    // The new source reads this entry's spill range; the captured shared_ptr keeps the spill alive
    // as long as any copy of the entry or its readers.
    e.OpenSource = [spill = prepared.Spill, offset, packed]() -> tRarReader {
      return [spill, at = offset, end = offset + packed](char* buf, std::size_t n) mutable {
        const std::size_t got = spill->Read(at, buf, std::size_t(std::min<uint64_t>(n, end - at)));
        at += got;
        return got;
      };
    };
    e.SourceSize = packed;
    // SourceSize now counts packed bytes, so the header's unpacked size must be set here; a size
    // the caller already forced is kept.
    e.UnpackedSizeOverride = e.UnpackedSizeOverride.value_or(uint32_t(size));
    e.Method = kMethodPacked;
    e.UnpackVersion = 15;
  }
  if (wanted.VerifyPacked) Verify(prepared, ranges);
  return prepared;
}
