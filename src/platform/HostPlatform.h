#pragma once
// Personalities that run on a POSIX host: Linux itself, and the Win32 emulation whose paths
// are mapped onto host directories. Both share every file service; they differ in syntax.

#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"

// File services on a POSIX host, for paths that HostPath maps.
class tPosixPlatform : public tPlatform {
 public:
  tFilePtr OpenFile(const std::string& path, const char* mode) override;
  bool FileExists(const std::string& path) override;
  bool DirExists(const std::string& path) override;
  bool MakeDir(const std::string& path) override;
  bool RemoveDir(const std::string& path) override;
  bool RemoveFile(const std::string& path) override;
  tFilePtr CreateTempBeside(const std::string& path, std::string& tempPath) override;
  bool SyncFile(std::FILE* file) override;
  bool TruncateFile(std::FILE* file, uint64_t size) override;
  std::string ResolveLinks(const std::string& path, const std::string& within) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  bool ReplaceFile(const std::string& from, const std::string& to) override;
  bool CopyFile(const std::string& src, const std::string& dst, bool overwrite, bool writable = false) override;
  bool GetAttributes(const std::string& path, uint32_t& attr) override;
  bool SetAttributes(const std::string& path, uint32_t attr) override;
  bool ClearReadOnly(const std::string& path) override;
  bool CopyPermissions(const std::string& from, const std::string& to) override;
  bool SetDosTime(const std::string& path, uint32_t dosDateTime) override;
  bool ChangeDir(const std::string& path) override;
  std::string CurrentDir() override;
  int MakeSymLink(const std::string& existing, const std::string& link) override;
  int64_t FreeBytesAt(const std::string& path) override;
};

class tLinuxPlatform : public tPosixPlatform {
 public:
  tPersonality Personality() const override { return psLinux; }
  char PathSep() const override { return '/'; }
  char PathListSep() const override { return ':'; }
  std::string BaseDirKey() const override { return "BASEUNX="; }
  const char* LineEnd() const override { return "\n"; }
  bool HasSymLinks() const override { return true; }
  bool HasStartMenu() const override { return false; }
  // A NUL byte would end the name early at the host's C calls: such a path maps to nothing.
  std::string HostPath(const std::string& path) const override {
    return path.find('\0') == std::string::npos ? path : std::string();
  }
};

// Win32 emulation: drive letters map to host directories. The map comes from the
// environment variable INSTALL32_DRIVES, "C=/srv/c;D=/mnt/d" (letters in any case, entries
// separated by ";"). Unset or empty: C: is $HOME/.install32/drive_c (created when first
// needed) and Z: is the host's root, so every host directory has a drive path.
constexpr const char* kDriveMapVariable = "INSTALL32_DRIVES";

// Parses a drive map text; entries without a letter, "=" or directory are ignored.
std::vector<std::pair<char, std::string>> ParseDriveMap(const std::string& text);

// Classifies a host directory by its file system type.
tDriveKind ClassifyHostDir(const std::string& hostDir);

class tWin32EmuPlatform : public tPosixPlatform {
 public:
  // driveMap as in INSTALL32_DRIVES; empty selects the default map.
  explicit tWin32EmuPlatform(const std::string& driveMap);

  tPersonality Personality() const override { return psWin32; }
  char PathSep() const override { return '\\'; }
  char PathListSep() const override { return ';'; }
  std::string BaseDirKey() const override { return "BASEDIR="; }
  const char* LineEnd() const override { return "\r\n"; }
  bool HasSymLinks() const override { return false; }
  bool HasStartMenu() const override { return true; }
  bool FoldsNameCase() const override { return true; }
  std::string HostPath(const std::string& path) const override;

  std::string CurrentDir() override;
  int MakeSymLink(const std::string& existing, const std::string& link) override;

  uint32_t DriveMask() override;
  tDriveKind DriveKind(char letter) override;
  std::string VolumeLabel(char letter) override;
  int64_t FreeBytes(int driveNumber) override;

  // Host directory of a drive letter; empty when the letter is not mapped.
  std::string DriveRoot(char letter) const;

 protected:
  std::string EnginePathOf(const std::string& hostPath) const override;

 private:
  char CurrentDrive() const;
  std::vector<std::pair<char, std::string>> Drives_;  // upper-case letter, host directory
};
