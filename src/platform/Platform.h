#pragma once
// The one place that knows which personality runs (Linux or Win32) and how the host is
// reached. The engine names files by engine paths ("C:\QX21\BIN\" under Win32, "/opt/qx21/"
// under Linux); every file service below takes such paths and maps them itself.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

enum tPersonality { psLinux, psWin32 };

// DOS/Win32 attribute bits, the form in which the engine sees attributes.
constexpr uint32_t faReadOnly = 0x01;
constexpr uint32_t faHidden = 0x02;
constexpr uint32_t faSysFile = 0x04;
constexpr uint32_t faDirectory = 0x10;
constexpr uint32_t faArchive = 0x20;

// Drive kinds; the numbers index the front end's drive type names.
enum tDriveKind {
  dkFloppy = 0,
  dkFat = 1,
  dkHpfs = 2,
  dkInvalid = 3,
  dkNovell = 4,
  dkCdRom = 5,
  dkNetwork = 6,
  dkNtfs = 7,
  dkUnknown = 8,
  dkTvfs = 9,
  dkExt2 = 10,
  dkJfs = 11,
};

struct tFileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using tFilePtr = std::unique_ptr<std::FILE, tFileCloser>;

class tPlatform {
 public:
  virtual ~tPlatform() = default;

  // --- personality ---
  virtual tPersonality Personality() const = 0;
  bool IsWin32() const { return Personality() == psWin32; }
  virtual char PathSep() const = 0;       // "/" or "\"
  char OtherSep() const { return PathSep() == '/' ? '\\' : '/'; }
  virtual char PathListSep() const = 0;   // ":" on Linux, ";" on Win32
  virtual std::string BaseDirKey() const = 0;  // "BASEUNX=" or "BASEDIR="
  virtual const char* LineEnd() const = 0;     // what ends a line in the text files we write
  virtual bool HasSymLinks() const = 0;        // symbolic-link actions take effect
  virtual bool HasStartMenu() const = 0;       // start-menu actions take effect
  // Names that differ only in case name the same file, as on a Windows file system.
  virtual bool FoldsNameCase() const { return false; }

  // Maps an engine path to the host path that the services use. Empty when the path
  // cannot be mapped (an unknown drive, for example).
  virtual std::string HostPath(const std::string& path) const = 0;
  // The engine path that names host path `hostPath`, such as a file named on the command
  // line.
  std::string EnginePathForHost(const std::string& hostPath) const { return EnginePathOf(hostPath); }

  // --- file services: true on success; on failure errno tells why ---
  virtual tFilePtr OpenFile(const std::string& path, const char* mode);
  virtual bool FileExists(const std::string& path);   // a regular file (or a link to one)
  virtual bool DirExists(const std::string& path);
  virtual bool MakeDir(const std::string& path);       // one level
  virtual bool RemoveDir(const std::string& path);     // one level, only when empty
  virtual bool RemoveFile(const std::string& path);
  // Creates a new empty file with a unique name in the directory of `path`, for content
  // that will replace `path` through ReplaceFile. It takes the permissions (and, where
  // allowed, the owner) of `path` when that exists. Null on failure; `tempPath` then names
  // the pattern that was tried.
  virtual tFilePtr CreateTempBeside(const std::string& path, std::string& tempPath);
  // Flushes the stream and then the file's data to the disk.
  virtual bool SyncFile(std::FILE* file);
  // Cuts an open file to `size` bytes (after flushing the stream).
  virtual bool TruncateFile(std::FILE* file, uint64_t size);
  // What `path` finally names once every symbolic link along it is resolved; a tail that
  // does not exist yet is kept as written. With `within` not empty, a result outside that
  // directory fails with EXDEV. Empty with errno set on failure; `path` itself when no
  // link was involved.
  virtual std::string ResolveLinks(const std::string& path, const std::string& within);
  // Renames without replacing: fails with EEXIST when `to` exists, as DOS rename does.
  virtual bool RenameFile(const std::string& from, const std::string& to);
  // Renames over an existing `to` in one step (the old `to` or the new one, never neither).
  virtual bool ReplaceFile(const std::string& from, const std::string& to);
  // Copies content, permissions and times; without overwrite fails with EEXIST when `dst`
  // exists. A failed copy leaves no partial destination behind. With `writable` the copy is
  // not read-only, whatever the source is.
  virtual bool CopyFile(const std::string& src, const std::string& dst, bool overwrite, bool writable = false);
  virtual bool GetAttributes(const std::string& path, uint32_t& attr);
  virtual bool SetAttributes(const std::string& path, uint32_t attr);
  virtual bool ClearReadOnly(const std::string& path);
  // Gives `to` the permissions (attributes) of `from`.
  virtual bool CopyPermissions(const std::string& from, const std::string& to);
  // Sets the modification time from a DOS date/time word pair (local time).
  virtual bool SetDosTime(const std::string& path, uint32_t dosDateTime);
  virtual bool ChangeDir(const std::string& path);
  virtual std::string CurrentDir();
  // Creates the symbolic link `link` whose contents is `existing`. 0 or the negated errno.
  virtual int MakeSymLink(const std::string& existing, const std::string& link);

  // --- drives (Win32 personality; Linux answers as a system without drive letters) ---
  virtual uint32_t DriveMask();                  // bit 0 = A:, bit 25 = Z:
  virtual tDriveKind DriveKind(char letter);
  virtual std::string VolumeLabel(char letter);
  virtual int64_t FreeBytes(int driveNumber);    // 1 = A:; 0 when it cannot be measured
  // Free bytes on the file system that holds the directory `path`; -1 when unknown.
  virtual int64_t FreeBytesAt(const std::string& path);

  // `name` in the directory of engine path `path`.
  std::string EnginePathBeside(const std::string& path, const std::string& name) const;

  // The system's text for an error number.
  static std::string ErrorText(int err);

 protected:
  // The engine path under which the services find host path `hostPath`.
  virtual std::string EnginePathOf(const std::string& hostPath) const { return hostPath; }
};

// The personality chosen at start-up. Tests may switch it at any time.
tPlatform& Platform();
void SelectPersonality(tPersonality personality);
// Replaces the running platform; tests use it to inject failing services.
void InstallPlatform(std::unique_ptr<tPlatform> platform);

// Win32 emulation: drive letters map to host directories. The map comes from the
// environment variable INSTALL32_DRIVES, "C=/srv/c;D=/mnt/d" (letters in any case, entries
// separated by ";"). Unset or empty: C: is $HOME/.install32/drive_c (created when first
// needed) and Z: is the host's root, so every host directory has a drive path.
constexpr const char* kDriveMapVariable = "INSTALL32_DRIVES";

// Parses a drive map text; entries without a letter, "=" or directory are ignored.
std::vector<std::pair<char, std::string>> ParseDriveMap(const std::string& text);

// Classifies a host directory by its file system type.
tDriveKind ClassifyHostDir(const std::string& hostDir);

// The drives one may install to: the letters C: to Z: present in the drive mask, in order;
// CD drives only when asked for.
std::string DriveLetters(bool includeCdDrives);
