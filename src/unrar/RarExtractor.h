#pragma once
// Walks a RAR 1.5 archive (and its volumes), creates the output files and directories,
// feeds compressed data to our RAR 1.5 decoder, checks every file's CRC-32 and reports to
// its owner through virtual hooks. Nothing raises: the result is an UnRARCode, and the first
// failure is kept with its entry and reason.
//
// Output stays below the destination: the directories under it are opened without following
// symbolic links, and every file is written beside its final name and renamed over it only
// once its CRC checks, so an entry that fails or is interrupted leaves what was there as it
// was.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/SafeFiles.h"
#include "unrar/ArchiveReader.h"
#include "unrar/Rar15Decoder.h"
#include "unrar/RarFormat.h"

enum UnRARCode : uint8_t { eOK, eEmpty, eWrite, eRead, eOpen, eClose, eMemory, eArch, eMulti };

// Declared for completeness; no operation returns it.
enum ExitCode { ec_Success, ec_Warning, ec_Fatal, ec_CRC, ec_Lock, ec_Write, ec_Open, ec_User, ec_Memory };

class tRarNotifier {
 public:
  explicit tRarNotifier(int32_t scale = 100) : Scale(scale) {}
  virtual ~tRarNotifier() = default;
  virtual bool AskName(std::string&) { return false; }
  virtual void ShowName(const std::string&) {}
  virtual void AddBytesRead(int32_t n) { BytesRead += n; }
  virtual void FileDone(bool /*ok*/) {}
  virtual bool Aborted() { return false; }

  int32_t BytesRead = 0;  // archive bytes read so far, headers included
  int32_t Scale;
};

// The first thing that went wrong in an extraction.
struct tRarFailure {
  std::string Entry;   // the entry's output path (its stored name before that is known), or
                       // the archive's name when no entry is to blame
  std::string Reason;  // for example "No space left on device"
  // "'ENTRY': reason" with control characters in caret form; empty when nothing failed.
  std::string Text() const;
};

class tRarExtractor : public tRar15Io {
 public:
  // The archive name's extension is forced to "rar". Without a notifier a default one is
  // made.
  explicit tRarExtractor(const std::string& arcName, std::unique_ptr<tRarNotifier> notifier = nullptr);
  ~tRarExtractor() override;
  tRarExtractor(const tRarExtractor&) = delete;
  tRarExtractor& operator=(const tRarExtractor&) = delete;

  // Extracts every entry below destDir, which must end with the path separator.
  UnRARCode Extract(const std::string& destDir, bool withPaths);
  // Walks every block and entry as Extract does, with the same checks (names, versions,
  // every entry's data and CRC), but creates and writes nothing.
  UnRARCode Test();

  // Reads the current entry's packed data, across volumes; 0 at its end, -1 when the
  // archive ends early.
  int32_t ReadPacked(uint8_t* buf, int32_t count) override;
  // Writes decoded data (unless only testing) and keeps the CRC; count, or -1.
  int32_t WriteUnpacked(const uint8_t* buf, int32_t count) override;

  // Hooks for the owner.
  virtual void ShowProgress(uint8_t percent);
  virtual void ShowFile(const std::string& path);
  virtual std::string MapOutputName(const std::string& path);
  virtual void DirCreated(const std::string& path);
  // Every entry the walk meets (not the rest of one begun in an earlier volume): its stored
  // name (separators the platform's, upper case) and unpacked size.
  virtual void EntryFound(const std::string& name, uint64_t size, bool directory);
  // Every failure of the walk as it happens, but none of those that follow from the one that
  // ended it; FirstFailure keeps the first.
  virtual void FailureFound(const tRarFailure& failure);

  // Asked when the next volume cannot be opened; true to try again.
  std::function<bool(const std::string& arcName)> NextVolumeHook;

  const std::string& ArcName() const { return ArcName_; }
  tRarNotifier& Notifier() { return *Notifier_; }
  // Counters of the last extraction.
  int EntriesProcessed() const { return Processed_; }
  int EntriesWritten() const { return Written_; }
  // Entries not extracted or extracted wrong: CRC mismatch, unsupported version,
  // encryption, a name that is refused, an output the platform refuses.
  int EntriesInError() const { return Errors_; }
  // The first failure of the last extraction, of an entry or of the archive.
  const tRarFailure& FirstFailure() const { return Failure_; }

  // The name of the volume after `arcName`: name.rar, name.r00, name.r01, ... name.r99,
  // name.s00, ...; empty when there is none.
  static std::string NextVolumeName(const std::string& arcName);

 private:
  // What becomes of the current entry.
  enum tPlan { plSkip, plDirectory, plWrite, plTest };

  void DecodeProgress() override;
  bool ReadMainHeader();
  // Reads the block at the current position. 1 with `block` and NextBlockPos_ set, 0 at the
  // end of the volume, -1 when the block is damaged (the failure is recorded).
  int ReadBlock(rar::tBlock& block);
  // Reads the next file header of this volume into Header_, skipping other blocks; same
  // results as ReadBlock.
  int ReadFileHeader();
  bool NextVolume();

  // One entry, in its steps.
  void ExtractEntry(const std::string& destDir, bool withPaths);
  tPlan Decide(const std::string& destDir, bool withPaths);
  void MakeDirectoryEntry();
  bool OpenOutput();
  // Counts and shows the entry, then moves its data. False when the data could not be read,
  // decoded or written.
  bool CopyOrDecode();
  bool Transfer();
  void Finish(bool dataOk);

  // Splits OutName_ into the destination, held in Tree_, and RelName_ below it. False when
  // the output does not lie below the destination.
  bool PlaceOutput(const std::string& destDir);
  // A failure of the current entry: counted, reported, kept when it is the first; `code`
  // becomes the result unless one is set already.
  void EntryFailed(const std::string& reason, UnRARCode code = eOK);
  // A failure of the archive as a whole (of the entry in hand, if any).
  void ArchiveFailed(UnRARCode code, const std::string& reason);
  void Remember(const std::string& reason);
  bool SeekTo(uint64_t pos);

  std::string ArcName_;
  std::unique_ptr<tRarNotifier> Notifier_;
  std::unique_ptr<tRar15Decoder> Decoder_;  // the one fixed work area of this extractor
  std::unique_ptr<uint8_t[]> CopyBuffer_;   // for stored entries, made when first needed
  std::unique_ptr<uint8_t[]> HeaderBuffer_;
  tArchiveReader Archive_;
  std::unique_ptr<tSafeTree> Tree_;  // the destination
  tNewFile Output_;
  bool SkipWrite_ = false;
  bool TestOnly_ = false;
  bool Solid_ = false;
  bool Volume_ = false;
  bool SolidStarted_ = false;
  bool ContinuesInNext_ = false;
  bool InEntry_ = false;
  rar::tBlock Header_;  // the current file header; Name has the platform's separators, upper case
  std::string OutName_;
  std::string RelName_;  // OutName_ below the destination
  mode_t Umask_ = 022;
  uint64_t NextBlockPos_ = 0;
  uint64_t PackedLeft_ = 0;
  uint32_t RunningCrc_ = 0xFFFFFFFFu;
  uint64_t BytesDue_ = 0;
  int WriteError_ = 0;
  UnRARCode Error_ = eOK;
  tRarFailure Failure_;
  int Processed_ = 0;
  int Written_ = 0;
  int Errors_ = 0;
};
