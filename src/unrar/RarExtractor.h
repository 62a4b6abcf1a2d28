#pragma once
// Walks a RAR 1.5 archive (and its volumes), creates the output files and directories,
// feeds compressed data to our RAR 1.5 decoder, checks every file's CRC-32 and reports to
// its owner through virtual hooks. Nothing raises: the result is an UnRARCode.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Platform.h"
#include "unrar/Rar15Decoder.h"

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

class tRarExtractor : public tRar15Io {
 public:
  // The archive name's extension is forced to "rar". Without a notifier a default one is
  // made.
  explicit tRarExtractor(const std::string& arcName, std::unique_ptr<tRarNotifier> notifier = nullptr);
  ~tRarExtractor() override;
  tRarExtractor(const tRarExtractor&) = delete;
  tRarExtractor& operator=(const tRarExtractor&) = delete;

  // Extracts every entry below destDir, which is used as a plain prefix and so must end
  // with the path separator.
  UnRARCode Extract(const std::string& destDir, bool withPaths);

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

  // Asked when the next volume cannot be opened; true to try again.
  std::function<bool(const std::string& arcName)> NextVolumeHook;

  const std::string& ArcName() const { return ArcName_; }
  tRarNotifier& Notifier() { return *Notifier_; }
  // Counters of the last extraction.
  int EntriesProcessed() const { return Processed_; }
  int EntriesWritten() const { return Written_; }
  // Entries not extracted or extracted wrong: CRC mismatch, unsupported version,
  // encryption, a name that would leave the destination, an output path the platform
  // refuses.
  int EntriesInError() const { return Errors_; }

  // The name of the volume after `arcName`: name.rar, name.r00, name.r01, ... name.r99,
  // name.s00, ...; empty when there is none.
  static std::string NextVolumeName(const std::string& arcName);

 private:
  struct tHeader {
    uint8_t Type = 0;
    uint16_t Flags = 0;
    uint16_t HeaderSize = 0;
    uint32_t PackedSize = 0;
    uint32_t UnpackedSize = 0;
    uint8_t HostOs = 0;
    uint32_t FileCrc = 0;
    uint32_t FileTime = 0;
    uint8_t UnpackVersion = 0;
    uint8_t Method = 0;
    uint32_t Attributes = 0;
    std::string Name;  // separators made the platform's, letters upper case
    bool IsDirectory() const;
  };

  void DecodeProgress() override;
  bool OpenVolume();
  bool ReadMainHeader();
  // Reads the next file header of this volume, skipping other blocks. False at the end or
  // on a damaged header (Error_ then says so).
  bool ReadFileHeader();
  bool NextVolume();
  void ExtractEntry(const std::string& destDir, bool withPaths);
  std::string DirectoryChain(const std::string& path);
  void CloseOutput();
  bool SeekTo(uint64_t pos);

  std::string ArcName_;
  std::unique_ptr<tRarNotifier> Notifier_;
  std::unique_ptr<tRar15Decoder> Decoder_;  // the one fixed work area of this extractor
  std::unique_ptr<uint8_t[]> CopyBuffer_;   // for stored entries, made when first needed
  tFilePtr Archive_;
  tFilePtr Output_;
  bool WithPaths_ = false;
  bool SkipWrite_ = false;
  bool Solid_ = false;
  bool SolidStarted_ = false;
  bool ContinuesInNext_ = false;
  tHeader Header_;
  std::string OutName_;
  uint64_t NextBlockPos_ = 0;
  uint64_t PackedLeft_ = 0;
  uint32_t RunningCrc_ = 0xFFFFFFFFu;
  uint64_t BytesDue_ = 0;
  UnRARCode Error_ = eOK;
  int Processed_ = 0;
  int Written_ = 0;
  int Errors_ = 0;
};
