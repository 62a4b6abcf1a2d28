#include "unrar/RarExtractor.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "strutil/StrUtil.h"
#include "unrar/Crc32.h"

namespace {

// Stored data moves in pieces this large, straight from the archive into the output.
constexpr int32_t kCopyPiece = 1 << 20;
constexpr std::size_t kMaxHeader = 0xFFFF;

bool IsSeparator(char c) { return c == Platform().PathSep() || c == Platform().OtherSep(); }

// The longest name of one file or directory that Linux and Win32 file systems take.
constexpr std::size_t kMaxNameLength = 255;

// Why a stored name (separators already the platform's) must not be used; empty when it may.
std::string NameProblem(const std::string& name, char sep) {
  switch (CheckRelativeName(name)) {
    case nfControl:
      return "control character in the name";
    case nfParent:
    case nfAbsolute:
    case nfDrive:
      return "name leaves the destination";
    case nfNone:
      break;
  }
  if (name.empty() || name.find(':') != std::string::npos) return "name leaves the destination";
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t end = name.find(sep, start);
    if (end == std::string::npos) end = name.size();
    if (end - start > kMaxNameLength) return tPlatform::ErrorText(ENAMETOOLONG);
    start = end + 1;
  }
  return std::string();
}

// The reason for a failed walk below the destination.
std::string PathProblem(int err) {
  if (err == ELOOP) return "a symbolic link stands in the path";
  return tPlatform::ErrorText(err);
}

bool IsDirectory(const rar::tBlock& h) {
  // Attribute bit 0x10 means a directory only on hosts with DOS attributes; on Unix hosts
  // the attributes are the file mode, where 0x10 is a permission.
  if ((h.Flags & rar::kFileDirectory) == rar::kFileDirectory) return true;
  if (h.HostOs <= rar::kHostWin32) return (h.Attributes & rar::kAttrDirectory) != 0;
  return h.HostOs == rar::kHostUnix && (h.Attributes & rar::kUnixTypeMask) == rar::kUnixDirectory;
}

// Permissions for a new file: the stored ones of a Unix host without setuid, setgid and
// sticky, otherwise read and write for all; the creation mask applies to both.
mode_t EntryMode(const rar::tBlock& h, mode_t umask) {
  mode_t mode = h.HostOs == rar::kHostUnix ? mode_t(h.Attributes & 0777) : mode_t(0666);
  return mode & ~umask;
}

bool SameEnginePath(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(IsSeparator(a[i]) && IsSeparator(b[i])) && UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

}  // namespace

std::string tRarFailure::Text() const {
  if (Reason.empty()) return std::string();
  std::string text = "'";  // appended, not "'" + ...: GCC 12 warns falsely on the latter
  text += EscapeControls(Entry);
  text += "': ";
  text += EscapeControls(Reason);
  return text;
}

tRarExtractor::tRarExtractor(const std::string& arcName, std::unique_ptr<tRarNotifier> notifier)
    : ArcName_(ForceExtension(arcName, "rar")),
      Notifier_(notifier ? std::move(notifier) : std::make_unique<tRarNotifier>(100)),
      Decoder_(std::make_unique<tRar15Decoder>()),
      HeaderBuffer_(std::make_unique_for_overwrite<uint8_t[]>(kMaxHeader)) {}

tRarExtractor::~tRarExtractor() = default;

void tRarExtractor::ShowProgress(uint8_t) {}
void tRarExtractor::ShowFile(const std::string& path) { Notifier_->ShowName(path); }
std::string tRarExtractor::MapOutputName(const std::string& path) { return path; }
void tRarExtractor::DirCreated(const std::string&) {}
void tRarExtractor::EntryFound(const std::string&, uint64_t, bool) {}
void tRarExtractor::FailureFound(const tRarFailure&) {}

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

// ------------------------------------------------------------------------------ failures

void tRarExtractor::Remember(const std::string& reason) {
  tRarFailure failure{!InEntry_ ? ArcName_ : OutName_.empty() ? Header_.Name : OutName_, reason};
  // Once the walk is ending, what fails is a consequence of what ended it.
  if (Error_ == eOK) FailureFound(failure);
  if (Failure_.Reason.empty()) Failure_ = std::move(failure);
}

void tRarExtractor::EntryFailed(const std::string& reason, UnRARCode code) {
  ++Errors_;
  Notifier_->FileDone(false);
  Remember(reason);
  if (code != eOK && Error_ == eOK) Error_ = code;
}

void tRarExtractor::ArchiveFailed(UnRARCode code, const std::string& reason) {
  Remember(reason);
  if (Error_ == eOK) Error_ = code;
}

// -------------------------------------------------------------------------------- blocks

bool tRarExtractor::SeekTo(uint64_t pos) { return Archive_.Seek(pos); }

int tRarExtractor::ReadBlock(rar::tBlock& block) {
  const uint64_t at = Archive_.Tell();
  const std::string where = " at offset " + std::to_string(at);
  uint8_t* h = HeaderBuffer_.get();
  std::size_t n = Archive_.Read(h, rar::kBaseHeaderSize);
  Notifier_->AddBytesRead(static_cast<int32_t>(n));
  if (n == 0) return 0;
  if (n == rar::kBaseHeaderSize) {
    std::size_t size = rar::Le16(h + rar::kOffHeaderSize);
    if (size > n) {
      std::size_t more = Archive_.Read(h + n, size - n);
      Notifier_->AddBytesRead(static_cast<int32_t>(more));
      n += more;
    }
  }
  if (rar::tBlockFault fault = rar::ParseBlock(h, n, block)) {
    ArchiveFailed(eArch, rar::BlockFaultText(fault) + where);
    return -1;
  }
  NextBlockPos_ = at + block.HeaderSize + block.DataSize;
  if (NextBlockPos_ > Archive_.Size()) {
    ArchiveFailed(eArch, "block" + where + " runs past the end of the archive");
    return -1;
  }
  return 1;
}

bool tRarExtractor::ReadMainHeader() {
  char marker[rar::kMarkerSize];
  std::size_t n = Archive_.Read(marker, sizeof marker);
  Notifier_->AddBytesRead(static_cast<int32_t>(n));
  if (n < sizeof marker || std::memcmp(marker, rar::kMarker, sizeof marker) != 0) {
    ArchiveFailed(eEmpty, "not a RAR archive");
    return false;
  }
  rar::tBlock main;
  int got = ReadBlock(main);
  if (got < 0) return false;
  if (got == 0 || main.Type != rar::kTypeMain) {
    ArchiveFailed(eEmpty, "no main header after the marker");
    return false;
  }
  Solid_ = (main.Flags & rar::kMainSolid) != 0;
  Volume_ = (main.Flags & rar::kMainVolume) != 0;
  return SeekTo(NextBlockPos_);
}

int tRarExtractor::ReadFileHeader() {
  for (;;) {
    rar::tBlock block;
    int got = ReadBlock(block);
    if (got <= 0) return got;
    if (block.Type == rar::kTypeEnd) return 0;
    if (block.Type != rar::kTypeFile) {
      if (!SeekTo(NextBlockPos_)) {
        ArchiveFailed(eRead, tPlatform::ErrorText(errno));
        return -1;
      }
      continue;
    }
    char sep = Platform().PathSep();
    for (char& c : block.Name) {
      if (c == '/' || c == '\\') c = sep;
      else c = UpperChar(c);
    }
    Header_ = std::move(block);
    return 1;
  }
}

bool tRarExtractor::NextVolume() {
  Archive_.Close();
  std::string next = NextVolumeName(ArcName_);
  if (next.empty()) {
    ArchiveFailed(eEmpty, "no volume can follow '" + ArcName_ + "'");
    return false;
  }
  ArcName_ = next;
  while (!Archive_.Open(ArcName_)) {
    std::string why = "cannot open the next volume '" + ArcName_ + "': " + tPlatform::ErrorText(errno);
    if (!NextVolumeHook || !NextVolumeHook(ArcName_)) {
      ArchiveFailed(eEmpty, why);
      return false;
    }
  }
  return ReadMainHeader();
}

// ------------------------------------------------------------------------------ the data

int32_t tRarExtractor::ReadPacked(uint8_t* buf, int32_t count) {
  int32_t total = 0;
  while (total < count) {
    if (PackedLeft_ == 0) {
      if (!ContinuesInNext_) break;
      // The entry goes on in the next volume, behind that volume's header of the piece.
      rar::tBlock entry = Header_;
      int got = NextVolume() ? ReadFileHeader() : -1;
      rar::tBlock piece = std::move(Header_);
      Header_ = std::move(entry);
      if (got <= 0 || !(piece.Flags & rar::kFileContinuedFrom) || piece.Name != Header_.Name) {
        ArchiveFailed(eEmpty, "the next volume does not continue the entry");
        return -1;
      }
      Header_.FileCrc = piece.FileCrc;  // the last piece carries the CRC of the whole file
      ContinuesInNext_ = (piece.Flags & rar::kFileContinuesIn) != 0;
      PackedLeft_ = piece.DataSize;
      continue;
    }
    auto want = static_cast<std::size_t>(std::min<uint64_t>(uint64_t(count - total), PackedLeft_));
    std::size_t got = Archive_.Read(buf + total, want);
    Notifier_->AddBytesRead(static_cast<int32_t>(got));
    PackedLeft_ -= got;
    total += static_cast<int32_t>(got);
    if (got < want) {
      ArchiveFailed(eRead, "the archive ends inside the entry's data");
      return -1;
    }
  }
  return total;
}

int32_t tRarExtractor::WriteUnpacked(const uint8_t* buf, int32_t count) {
  if (count < 0) return -1;
  if (!SkipWrite_ && Output_.IsOpen()) {
    if (int err = Output_.Write(buf, static_cast<std::size_t>(count))) {
      WriteError_ = err;
      return -1;
    }
  }
  RunningCrc_ = Crc32Update(RunningCrc_, buf, static_cast<std::size_t>(count));
  BytesDue_ -= std::min<uint64_t>(BytesDue_, static_cast<uint64_t>(count));
  return count;
}

void tRarExtractor::DecodeProgress() {
  if (Header_.UnpackedSize == 0) return;
  ShowProgress(static_cast<uint8_t>(100 - BytesDue_ * 100 / Header_.UnpackedSize));
}

// ------------------------------------------------------------------------------ the walk

UnRARCode tRarExtractor::Test() {
  TestOnly_ = true;
  UnRARCode result = Extract(std::string(), true);
  TestOnly_ = false;
  return result;
}

UnRARCode tRarExtractor::Extract(const std::string& destDir, bool withPaths) {
  Error_ = eOK;
  Failure_ = tRarFailure();
  Processed_ = Written_ = Errors_ = 0;
  ContinuesInNext_ = false;
  SolidStarted_ = false;
  InEntry_ = false;
  Umask_ = CreationMask();
  Tree_.reset();
  if (!Archive_.Open(ArcName_)) {
    ArchiveFailed(eOpen, tPlatform::ErrorText(errno));
    return Error_;
  }
  if (ReadMainHeader()) {
    while (Error_ == eOK) {
      if (Notifier_->Aborted()) break;
      int got = ReadFileHeader();
      if (got < 0) break;
      if (got == 0) {
        // An entry that was skipped goes on in the next volume; carry on there.
        if (!ContinuesInNext_ || !NextVolume()) break;
        ContinuesInNext_ = false;
        continue;
      }
      ExtractEntry(destDir, withPaths);
    }
  }
  Archive_.Close();
  Tree_.reset();
  return Error_;
}

void tRarExtractor::ExtractEntry(const std::string& destDir, bool withPaths) {
  InEntry_ = true;
  const bool fromPrevious = (Header_.Flags & rar::kFileContinuedFrom) != 0;
  ContinuesInNext_ = (Header_.Flags & rar::kFileContinuesIn) != 0;
  if (fromPrevious && !Volume_) {
    ArchiveFailed(eArch, "continued from a previous volume in an archive that is not a volume");
  } else if (fromPrevious && Solid_) {
    ArchiveFailed(eEmpty, "a solid archive that begins inside an entry of an earlier volume");
  } else if (fromPrevious) {
    SeekTo(NextBlockPos_);  // the rest of an entry that began in a volume not extracted
  } else {
    EntryFound(Header_.Name, Header_.UnpackedSize, IsDirectory(Header_));
    switch (Decide(destDir, withPaths)) {
      case plSkip:
        SeekTo(NextBlockPos_);
        break;
      case plDirectory:
        MakeDirectoryEntry();
        SeekTo(NextBlockPos_);
        break;
      case plWrite:
        if (OpenOutput()) {
          Finish(CopyOrDecode());
          break;
        }
        SkipWrite_ = true;
        if (Solid_ && Error_ == eOK) Transfer();  // later entries of a solid archive depend on it
        SeekTo(NextBlockPos_);
        break;
      case plTest:
        SkipWrite_ = true;  // later entries of a solid archive depend on this one
        Finish(CopyOrDecode());
        break;
    }
  }
  SkipWrite_ = false;
  OutName_.clear();
  InEntry_ = false;
}

bool tRarExtractor::PlaceOutput(const std::string& destDir) {
  // The destination is what the mapping made of destDir; names may change case, not shape.
  std::size_t cut = std::min(destDir.size(), OutName_.size());
  while (cut > 0 && !IsSeparator(OutName_[cut - 1])) --cut;
  std::string root = OutName_.substr(0, cut);
  if (!SameEnginePath(root, destDir.substr(0, cut))) return false;
  if (root.empty()) root.push_back('.');  // not = ".": GCC 12 warns falsely on that here
  RelName_ = OutName_.substr(cut);
  if (!Tree_ || Tree_->Root() != root) Tree_ = std::make_unique<tSafeTree>(root);
  return true;
}

tRarExtractor::tPlan tRarExtractor::Decide(const std::string& destDir, bool withPaths) {
  const rar::tBlock& h = Header_;
  const char sep = Platform().PathSep();
  const std::string stored = withPaths ? h.Name : StripPath(h.Name);
  const bool directory = IsDirectory(h);
  OutName_ = MapOutputName(destDir + stored + (directory ? std::string(1, sep) : std::string()));
  std::string nameProblem = NameProblem(stored, sep);
  if (nameProblem.empty() && !TestOnly_ && !PlaceOutput(destDir)) nameProblem = "output name leaves the destination";
  const bool encrypted = (h.Flags & rar::kFileEncrypted) != 0;
  if (!nameProblem.empty()) {
    EntryFailed(nameProblem);
  } else if (h.UnpackVersion != rar::kUnpackVersion15) {
    EntryFailed("unsupported unpack version " + std::to_string(h.UnpackVersion));
  } else if (encrypted) {
    EntryFailed("encrypted", Solid_ ? eEmpty : eOK);
  }
  const bool extract = nameProblem.empty() && h.UnpackVersion == rar::kUnpackVersion15 && !encrypted;
  if (directory) return withPaths && nameProblem.empty() && !TestOnly_ ? plDirectory : plSkip;
  if (extract) return TestOnly_ ? plTest : plWrite;
  // An entry not extracted is still decoded in a solid archive: later entries build on it.
  return Solid_ && Error_ == eOK ? plTest : plSkip;
}

void tRarExtractor::MakeDirectoryEntry() {
  int dir = -1;
  if (int err = Tree_->OpenDir(RelName_, true, nullptr, dir)) {
    EntryFailed(PathProblem(err));
    return;
  }
  DirCreated(OutName_);
}

bool tRarExtractor::OpenOutput() {
  std::size_t cut = RelName_.size();
  while (cut > 0 && !IsSeparator(RelName_[cut - 1])) --cut;
  std::string lastMade;
  int dir = -1;
  int err = Tree_->OpenDir(RelName_.substr(0, cut), true, [&](const std::string& path) { lastMade = path; }, dir);
  if (!lastMade.empty()) DirCreated(lastMade);
  if (!err) err = Output_.Create(dir, tSafeTree::ResolveName(dir, RelName_.substr(cut)));
  if (err) {
    // A link in the way refuses this entry only; any other failure ends the walk.
    EntryFailed(PathProblem(err), err == ELOOP ? eOK : eWrite);
    return false;
  }
  return true;
}

bool tRarExtractor::CopyOrDecode() {
  ++Processed_;
  ShowFile(OutName_);
  if (!SkipWrite_) ++Written_;
  return Transfer();
}

bool tRarExtractor::Transfer() {
  const rar::tBlock& h = Header_;
  RunningCrc_ = 0xFFFFFFFFu;
  PackedLeft_ = h.DataSize;
  BytesDue_ = h.UnpackedSize;
  WriteError_ = 0;
  if (h.Method != rar::kMethodStored) {
    bool ok = Decoder_->DecodeEntry(*this, h.UnpackedSize, SolidStarted_) >= 0;
    if (Solid_) SolidStarted_ = true;
    // The decoder tells its progress every few hundred symbols: a small entry would
    // otherwise leave the bar where the previous file left it.
    if (ok) DecodeProgress();
    return ok;
  }
  if (!CopyBuffer_) CopyBuffer_ = std::make_unique_for_overwrite<uint8_t[]>(kCopyPiece);
  for (;;) {
    int32_t n = ReadPacked(CopyBuffer_.get(), kCopyPiece);
    if (n == 0) return true;
    if (n < 0 || WriteUnpacked(CopyBuffer_.get(), n) < 0) return false;
    DecodeProgress();  // a stored entry's bar moves by bytes too
  }
}

void tRarExtractor::Finish(bool dataOk) {
  const rar::tBlock& h = Header_;
  if (!dataOk) {
    Output_.Discard();
    if (WriteError_) EntryFailed(tPlatform::ErrorText(WriteError_), eWrite);
    else if (Error_ != eOK) EntryFailed(Failure_.Reason);
    else EntryFailed("the compressed data is damaged", eWrite);
  } else if (h.FileCrc != ~RunningCrc_) {
    Output_.Discard();
    EntryFailed("CRC mismatch: the data is damaged");
  } else if (Output_.IsOpen()) {
    std::time_t t;
    std::optional<std::time_t> when;
    if (DosTimeToUnix(h.FileTime, t)) when = t;
    if (int err = Output_.Commit(EntryMode(h, Umask_), when)) EntryFailed(tPlatform::ErrorText(err), eWrite);
    else Notifier_->FileDone(true);
  } else {
    Notifier_->FileDone(true);
  }
  // The decoder may stop before the end of the packed data; the next block follows it.
  SeekTo(NextBlockPos_);
}
