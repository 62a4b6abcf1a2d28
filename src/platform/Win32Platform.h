#pragma once
// The real Win32 host: the Win32 personality on the system's own file, drive and process
// services, through the wide-character calls (texts converted by the rule of WideText.h;
// system error codes mapped as Win32Errors.h says).

#include "platform/Platform.h"

class tWin32Platform : public tPlatform {
 public:
  // Switches off the system's critical-error boxes, so that an empty floppy or CD drive
  // answers with an error instead of a dialog.
  tWin32Platform();

  tPersonality Personality() const override { return psWin32; }
  char PathSep() const override { return '\\'; }
  char PathListSep() const override { return ';'; }
  std::string BaseDirKey() const override { return "BASEDIR="; }
  const char* LineEnd() const override { return "\r\n"; }
  bool HasSymLinks() const override { return false; }
  bool HasStartMenu() const override { return true; }
  bool FoldsNameCase() const override { return true; }
  // Engine paths are Win32 paths already; a NUL byte maps to nothing.
  std::string HostPath(const std::string& path) const override;

  // Streams are always binary: the engine writes its own line ends.
  tFilePtr OpenFile(const std::string& path, const char* mode) override;
  bool FileExists(const std::string& path) override;
  bool DirExists(const std::string& path) override;
  bool MakeDir(const std::string& path) override;
  bool RemoveDir(const std::string& path) override;
  bool RemoveFile(const std::string& path) override;
  tFilePtr CreateTempBeside(const std::string& path, std::string& tempPath) override;
  bool SyncFile(std::FILE* file) override;
  bool TruncateFile(std::FILE* file, uint64_t size) override;
  // Reparse points (symbolic links, junctions) resolved by the system; names compared
  // without regard to case.
  std::string ResolveLinks(const std::string& path, const std::string& within) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  // A read-only `to` is replaced too, as a rename replaces it on Linux.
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

  uint32_t DriveMask() override;
  tDriveKind DriveKind(char letter) override;
  std::string VolumeLabel(char letter) override;
  int64_t FreeBytes(int driveNumber) override;
  int64_t FreeBytesAt(const std::string& path) override;
};

// The drive kind for a system drive type and file system name ("NTFS", "FAT32", ...).
tDriveKind ClassifyWin32Drive(unsigned driveType, const std::string& fileSystem);
