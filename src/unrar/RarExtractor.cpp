#include "unrar/RarExtractor.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdio>

#include "strutil/StrUtil.h"
#include "unrar/Crc32.h"

namespace {

constexpr uint8_t kMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr uint8_t kFileBlock = 0x74;
constexpr uint16_t kFromPrevious = 0x0001;
constexpr uint16_t kToNext = 0x0002;
constexpr uint16_t kEncrypted = 0x0004;
constexpr uint16_t kDirectoryFlags = 0x00E0;
constexpr uint16_t kSolidArchive = 0x0008;
constexpr uint16_t kDataFollows = 0x8000;
constexpr uint8_t kStored = 0x30;
constexpr int32_t kCopyPiece = 32512;

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A stored name that would put its output outside the destination: empty, absolute, with a
// drive, or with a ".." component.
bool LeavesDestination(const std::string& name, char sep) {
  if (name.empty() || name[0] == sep || name.find(':') != std::string::npos) return true;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find(sep, start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool tRarExtractor::tHeader::IsDirectory() const {
  // Attribute bit 0x10 means a directory only on hosts with DOS attributes; on Unix hosts
  // the attributes are mode bits, where 0x10 is a permission.
  bool dosAttributes = HostOs <= 2;
  return (dosAttributes && (Attributes & faDirectory)) || (Flags & kDirectoryFlags) == kDirectoryFlags;
}

tRarExtractor::tRarExtractor(const std::string& arcName, std::unique_ptr<tRarNotifier> notifier)
    : ArcName_(ForceExtension(arcName, "rar")),
      Notifier_(notifier ? std::move(notifier) : std::make_unique<tRarNotifier>(100)),
      Decoder_(std::make_unique<tRar15Decoder>()) {}

tRarExtractor::~tRarExtractor() { CloseOutput(); }

void tRarExtractor::ShowProgress(uint8_t) {}
void tRarExtractor::ShowFile(const std::string& path) { Notifier_->ShowName(path); }
std::string tRarExtractor::MapOutputName(const std::string& path) { return path; }
void tRarExtractor::DirCreated(const std::string&) {}

std::string tRarExtractor::NextVolumeName(const std::string& arcName) {
  auto dot = arcName.find_last_of('.');
  auto sep = arcName.find_last_of(Platform().PathSep());
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep) || arcName.size() - dot != 4) return "";
  std::string ext = arcName.substr(dot + 1);
  bool upper = ext[0] >= 'A' && ext[0] <= 'Z';
  std::string next;
  if (LowerChar(ext[0]) == 'r' && LowerChar(ext[1]) == 'a' && LowerChar(ext[2]) == 'r') {
    next = "r00";
  } else if (LowerChar(ext[0]) >= 'r' && LowerChar(ext[0]) <= 'z' && std::isdigit(static_cast<unsigned char>(ext[1])) &&
             std::isdigit(static_cast<unsigned char>(ext[2]))) {
    int n = (ext[1] - '0') * 10 + (ext[2] - '0') + 1;
    char letter = LowerChar(ext[0]);
    if (n == 100) {
      if (letter == 'z') return "";
      ++letter, n = 0;
    }
    next = std::string(1, letter) + char('0' + n / 10) + char('0' + n % 10);
  } else {
    return "";
  }
  if (upper) next[0] = char(next[0] - 'a' + 'A');
  return arcName.substr(0, dot + 1) + next;
}

bool tRarExtractor::SeekTo(uint64_t pos) {
  return Archive_ && ::fseeko(Archive_.get(), static_cast<off_t>(pos), SEEK_SET) == 0;
}

bool tRarExtractor::ReadMainHeader() {
  uint8_t buf[7 + 13];
  std::size_t n = std::fread(buf, 1, sizeof buf, Archive_.get());
  Notifier_->AddBytesRead(static_cast<int32_t>(n));
  if (n < sizeof buf || !std::equal(std::begin(kMarker), std::end(kMarker), buf)) return false;
  const uint8_t* main = buf + 7;
  uint16_t size = Le16(main + 5);
  if (size < 7) {
    Error_ = eArch;
    return false;
  }
  Solid_ = (Le16(main + 3) & kSolidArchive) != 0;
  if (size > 13 && !SeekTo(7 + uint64_t(size))) return false;
  return true;
}

bool tRarExtractor::ReadFileHeader() {
  for (;;) {
    off_t at = ::ftello(Archive_.get());
    if (at < 0) {
      Error_ = eRead;
      return false;
    }
    uint64_t pos = static_cast<uint64_t>(at);
    uint8_t b[32];
    std::size_t n = std::fread(b, 1, sizeof b, Archive_.get());
    if (n == 0) return false;
    Notifier_->AddBytesRead(static_cast<int32_t>(n));
    if (n < 7 || Le16(b + 5) < 7) {
      Error_ = eArch;
      return false;
    }
    tHeader h;
    h.Type = b[2];
    h.Flags = Le16(b + 3);
    h.HeaderSize = Le16(b + 5);
    uint64_t next = pos + h.HeaderSize;
    if (h.Flags & kDataFollows) {
      if (n < 11) {
        Error_ = eArch;
        return false;
      }
      next += Le32(b + 7);
    }
    if (h.Type != kFileBlock) {
      if (!SeekTo(next)) {
        Error_ = eRead;
        return false;
      }
      continue;
    }
    uint16_t nameSize = Le16(b + 26);
    if (n < sizeof b || h.HeaderSize < 32u + nameSize) {
      Error_ = eArch;
      return false;
    }
    h.PackedSize = (h.Flags & kDataFollows) ? Le32(b + 7) : 0;
    h.UnpackedSize = Le32(b + 11);
    h.HostOs = b[15];
    h.FileCrc = Le32(b + 16);
    h.FileTime = Le32(b + 20);
    h.UnpackVersion = b[24];
    h.Method = b[25];
    h.Attributes = Le32(b + 28);
    std::string name(nameSize, '\0');
    if (std::fread(name.data(), 1, nameSize, Archive_.get()) != nameSize) {
      Error_ = eArch;
      return false;
    }
    Notifier_->AddBytesRead(nameSize);
    // A name ends at a zero byte, as a C string would.
    name.resize(std::min(name.find('\0'), name.size()));
    char sep = Platform().PathSep();
    for (char& c : name) {
      if (c == '/' || c == '\\') c = sep;
      else c = UpperChar(c);
    }
    h.Name = LimitText(name);
    Header_ = h;
    NextBlockPos_ = next;
    return true;
  }
}

bool tRarExtractor::NextVolume() {
  if (Archive_ && std::fclose(Archive_.release()) != 0) {
    Error_ = eClose;
    return false;
  }
  ArcName_ = NextVolumeName(ArcName_);
  for (;;) {
    if (!ArcName_.empty()) Archive_ = Platform().OpenFile(ArcName_, "rb");
    if (Archive_) break;
    if (Error_ != eOK) return false;
    if (!NextVolumeHook || ArcName_.empty() || !NextVolumeHook(ArcName_)) {
      Error_ = eEmpty;
      return false;
    }
  }
  if (!ReadMainHeader()) {
    if (Error_ == eOK) Error_ = eEmpty;
    return false;
  }
  return true;
}

int32_t tRarExtractor::ReadPacked(uint8_t* buf, int32_t count) {
  int32_t total = 0;
  while (total < count) {
    if (PackedLeft_ == 0) {
      if (!ContinuesInNext_) break;
      // The entry goes on in the next volume, behind that volume's header of the piece.
      tHeader entry = Header_;
      if (!NextVolume() || !ReadFileHeader() || !(Header_.Flags & kFromPrevious)) {
        Header_ = entry;
        if (Error_ == eOK) Error_ = eEmpty;
        return -1;
      }
      tHeader piece = Header_;
      Header_ = entry;
      Header_.FileCrc = piece.FileCrc;  // the last piece carries the CRC of the whole file
      ContinuesInNext_ = (piece.Flags & kToNext) != 0;
      PackedLeft_ = piece.PackedSize;
      SeekTo(NextBlockPos_ - piece.PackedSize);
      continue;
    }
    int32_t want = static_cast<int32_t>(std::min<uint64_t>(uint64_t(count - total), PackedLeft_));
    std::size_t got = std::fread(buf + total, 1, static_cast<std::size_t>(want), Archive_.get());
    Notifier_->AddBytesRead(static_cast<int32_t>(got));
    PackedLeft_ -= got;
    total += static_cast<int32_t>(got);
    if (static_cast<int32_t>(got) < want) return -1;
  }
  return total;
}

int32_t tRarExtractor::WriteUnpacked(const uint8_t* buf, int32_t count) {
  if (count < 0) return -1;
  if (!SkipWrite_ && Output_ && std::fwrite(buf, 1, static_cast<std::size_t>(count), Output_.get()) != std::size_t(count))
    return -1;
  RunningCrc_ = Crc32Update(RunningCrc_, buf, static_cast<std::size_t>(count));
  BytesDue_ -= std::min<uint64_t>(BytesDue_, static_cast<uint64_t>(count));
  return count;
}

void tRarExtractor::DecodeProgress() {
  if (Header_.UnpackedSize == 0) return;
  ShowProgress(static_cast<uint8_t>(100 - BytesDue_ * 100 / Header_.UnpackedSize));
}

std::string tRarExtractor::DirectoryChain(const std::string& path) {
  std::string last;
  char sep = Platform().PathSep();
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != sep) continue;
    std::string prefix = path.substr(0, i);
    if (prefix.empty() || prefix.back() == ':') continue;
    if (Platform().MakeDir(prefix)) last = prefix;
  }
  return last;
}

void tRarExtractor::CloseOutput() {
  if (!Output_) return;
  std::fclose(Output_.release());
  Platform().SetDosTime(OutName_, Header_.FileTime);
}

UnRARCode tRarExtractor::Extract(const std::string& destDir, bool withPaths) {
  WithPaths_ = withPaths;
  Error_ = eOK;
  Processed_ = Written_ = Errors_ = 0;
  ContinuesInNext_ = false;
  SolidStarted_ = false;
  Archive_ = Platform().OpenFile(ArcName_, "rb");
  if (!Archive_) return Error_ = eOpen;
  if (!ReadMainHeader()) {
    if (Error_ == eOK) Error_ = eEmpty;
    Archive_.reset();
    return Error_;
  }
  while (Error_ == eOK) {
    if (Notifier_->Aborted()) break;
    if (!ReadFileHeader()) {
      if (Error_ != eOK || !ContinuesInNext_) break;
      // An entry that was skipped goes on in the next volume; carry on there.
      if (!NextVolume()) break;
      ContinuesInNext_ = false;
      continue;
    }
    ExtractEntry(destDir, withPaths);
  }
  Archive_.reset();
  return Error_;
}

void tRarExtractor::ExtractEntry(const std::string& destDir, bool withPaths) {
  const tHeader& h = Header_;
  bool fromPrevious = (h.Flags & kFromPrevious) != 0;
  if (fromPrevious && Solid_) Error_ = eEmpty;
  ContinuesInNext_ = (h.Flags & kToNext) != 0;
  SeekTo(NextBlockPos_ - h.PackedSize);
  if (fromPrevious && !Solid_) {
    SeekTo(NextBlockPos_);
    return;
  }

  char sep = Platform().PathSep();
  std::string stored = withPaths ? h.Name : StripPath(h.Name);
  bool directory = h.IsDirectory();
  OutName_ = MapOutputName(destDir + stored + (directory ? std::string(1, sep) : std::string()));
  bool unsafe = LeavesDestination(stored, sep);
  bool encrypted = (h.Flags & kEncrypted) != 0;
  bool extract = h.UnpackVersion == 15 && !encrypted && !unsafe;
  if (!extract) {
    ++Errors_;
    Notifier_->FileDone(false);
    if (encrypted && Solid_ && Error_ == eOK) Error_ = eEmpty;
  }

  if (directory) {
    if (withPaths && !unsafe) {
      DirectoryChain(OutName_);
      Platform().MakeDir(OutName_);
      DirCreated(OutName_);
    }
    SeekTo(NextBlockPos_);
    OutName_.clear();
    return;
  }

  if (extract) {
    std::string last = DirectoryChain(OutName_);
    if (!last.empty()) DirCreated(last);
    Platform().SetAttributes(OutName_, faArchive);
    Output_ = Platform().OpenFile(OutName_, "wb");
    // Data arrives in large pieces already; a stream buffer would only copy it once more.
    if (Output_) std::setvbuf(Output_.get(), nullptr, _IONBF, 0);
    if (!Output_) {
      Error_ = eWrite;
      ++Errors_;
      return;
    }
  } else if (!Solid_) {
    SeekTo(NextBlockPos_);
    OutName_.clear();
    return;
  } else {
    SkipWrite_ = true;  // later entries of a solid archive depend on this one
  }

  ++Processed_;
  ShowFile(OutName_);
  if (!SkipWrite_) ++Written_;
  RunningCrc_ = 0xFFFFFFFFu;
  PackedLeft_ = h.PackedSize;
  BytesDue_ = h.UnpackedSize;
  if (h.Method == kStored) {
    if (!CopyBuffer_) CopyBuffer_ = std::make_unique<uint8_t[]>(kCopyPiece);
    for (;;) {
      int32_t n = ReadPacked(CopyBuffer_.get(), kCopyPiece);
      if (n == 0) break;
      if (n < 0 || WriteUnpacked(CopyBuffer_.get(), n) < 0) {
        if (Error_ == eOK) Error_ = eWrite;
        break;
      }
      DecodeProgress();  // a stored entry's bar moves by bytes too
    }
  } else {
    if (Decoder_->DecodeEntry(*this, h.UnpackedSize, SolidStarted_) < 0 && Error_ == eOK) Error_ = eWrite;
    if (Solid_) SolidStarted_ = true;
  }
  if (Output_ && std::fflush(Output_.get()) != 0 && Error_ == eOK) Error_ = eWrite;

  if (h.FileCrc == ~RunningCrc_ && Error_ != eWrite) {
    Notifier_->FileDone(true);
  } else {
    Notifier_->FileDone(false);
    ++Errors_;
  }
  // The decoder may stop before the end of the packed data; the next block follows it.
  SeekTo(NextBlockPos_);
  if (Output_) CloseOutput();
  SkipWrite_ = false;
  OutName_.clear();
}
