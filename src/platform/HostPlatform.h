#pragma once
// Personalities that run on a POSIX host: Linux itself, and the Win32 emulation whose paths
// are mapped onto host directories. Both share every file service; they differ in syntax.

#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"

class tLinuxPlatform : public tPlatform {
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

class tWin32EmuPlatform : public tPlatform {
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
