#pragma once
// In-memory editor for one INI file at a time. Every line it does not touch survives a
// rewrite; nothing raises, failures show in the flags and answers.

#include <string>
#include <vector>

class tIniFile {
 public:
  tIniFile();
  virtual ~tIniFile();
  tIniFile(const tIniFile&) = delete;
  tIniFile& operator=(const tIniFile&) = delete;

  // Loads FileName; a missing file is an empty one. False on a read error.
  virtual bool Load();
  // Key and value of an entry line; a comment line gives both empty.
  virtual void SplitLine(const std::string& line, std::string& key, std::string& value) const;
  // Finds the header "[name]" (without regard to case); sets SectionStart and SectionEnd.
  virtual bool FindSection(const std::string& name);
  // Index of the key's line in the section with its value; -1 no such key, -2 no section.
  virtual int FindKey(std::string& value, const std::string& key, const std::string& section);
  // Selects the file, saving the previous one first when it was modified.
  virtual void SetFile(const std::string& name);
  // Writes the lines; the file is replaced whole or not at all, through a symbolic link to
  // the file it names. Refuses while LoadFailed: what was read is only part of the file.
  // Clears Modified on success.
  virtual bool Save();

  // Value of key in section of file, or `def` when the key or section is missing.
  // True when the answer is not empty.
  bool ReadString(const std::string& file, const std::string& section, const std::string& key,
                  std::string& value, const std::string& def);
  // Sets, replaces or (with an empty value) removes an entry; empty key and value remove
  // the whole section.
  void WriteString(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& value);

  std::string FileName;
  bool KeepExtension = false;  // off: every file name given gets the extension ".INI"
  bool LoadFailed = false;
  bool Modified = false;
  std::vector<std::string> Lines;
  int SectionStart = 0;
  int SectionEnd = 0;
};
