#pragma once
// The root of the installation tree: installation-wide settings, the base directory as the
// first wizard parameter, and the name-case rule for everything the installer creates.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ini/IniFile.h"
#include "installtree/InstDataParent.h"
#include "installtree/RunState.h"

class tInstDataRoot : public tInstDataParent {
 public:
  // Publishes itself as the current root for as long as it lives.
  tInstDataRoot();
  ~tInstDataRoot() override;

  std::string GetParamValue() const override { return BaseDir; }
  void SetParamValue(const std::string& value) override;
  std::string GetParamPrompt() const override;
  // The base-directory check; may ask the user and create the directory.
  void CheckParam() override { CheckBaseDir(true); }
  // The base directory's name rules alone; eParamError names the fault.
  void CheckBaseDirName() const;
  // The name rules, then "Use it?" for an existing directory or "Create it?" for a missing
  // one (eParamError kDifferentDirectory, help context 1, on No). A missing directory is
  // created when `create` is set; otherwise true tells that it still must be.
  bool CheckBaseDir(bool create);
  // Creates the installation directory and every missing parent, in the name case.
  void CreateTargetDir();
  static inline const std::string kDifferentDirectory = "Please enter a different directory.";
  void CollectParams(tParamList& list) override;
  // The run: header, the ordered walk, FileList.txt, the summary and the saved log.
  // Raises eCriticalError when the run was aborted. A cancelled run (RequestCancel, a stop
  // signal) stops after the file in hand and still writes its record; Run tells the
  // outcome afterwards.
  void Install() override;

  // The installation directory with a path separator appended.
  std::string InstallDir() const;
  // Win32: drive, ":\" and base directory; Linux: the base directory.
  std::string GetTargetDir() const;
  std::string ProductTitle() const { return Product + " Build " + "279"; }
  // Lower, upper or mixed case by NameCase, then "\" becomes the path separator. Under
  // Linux the installation directory itself keeps the case the user typed; only what lies
  // below it is converted.
  std::string ApplyNameCase(const std::string& s) const;
  // The same on characters in place (a std::string, a node's text): the length stays.
  void ApplyNameCaseInPlace(std::span<char> s) const;
  // The installation directory as "{BASEDIR}" stands for it: without a trailing separator.
  std::string PlaceholderDir() const;
  // The name case applied to a text in which kInstallDirMark stands for the installation
  // directory (without a trailing separator). Under Linux the directory goes in as typed,
  // after the conversion; under Win32 it is converted with the rest.
  std::string ApplyNameCaseAround(const std::string& text) const;
  static constexpr char kInstallDirMark = '\x01';
  // 0 tags everything; 1 and 2 select what is available.
  void SetInstallType(int type);
  int GetInstallType() const { return InstallType; }
  tIniFile& GetIniFile() { return *IniFile; }
  // True when the drive has room for the selection, or the user goes on anyway.
  bool CheckDriveSpace(char drive);
  // The free space of a drive in KiB, to the nearest whole one.
  static int64_t DriveFreeKiB(char drive);
  // Free bytes of the file system that holds the installation directory, or its nearest
  // existing parent while it is still to be made; -1 when unknown.
  int64_t TargetFreeBytes() const;
  // True when that file system has room for the selection (or its space is unknown), or
  // the user goes on anyway. Linux has no drive page; this takes its place.
  bool CheckTargetSpace();

  char Drive = 'C';
  std::string BaseDir;
  std::string Product;
  int NameCase = 0;
  std::vector<std::string> Hints;
  int InstallType = 1;
  std::string IniName;
  std::unique_ptr<tIniFile> IniFile;
  // What the current (or last) run shares between its actions, and its outcome.
  tRunState Run;

 private:
  void WriteFileList();
  void LogSummary();
};

// "Not enough free space: N MiB required, M MiB available. Install anyway?", or empty when
// the selection fits or the free space is unknown (negative).
std::string ShortOfSpaceQuestion(int64_t requiredKiB, int64_t freeBytes);

// The installation's one current root, or none.
tInstDataRoot* CurrentRoot();
// Name case through the current root; lower case when there is none.
std::string ApplyNameCase(const std::string& s);
void ApplyNameCaseInPlace(std::span<char> s);
// One more line for FileList.txt of the current run; control characters in caret form.
void AddFileListLine(const std::string& line);
