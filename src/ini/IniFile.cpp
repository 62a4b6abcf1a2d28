/*
 * Holds one INI file as its non-empty lines, each passed through LimitText. SetFile switches files
 * and saves pending changes first, and the destructor saves whatever is still modified.
 * FindSection records a section's line range in SectionStart and SectionEnd; FindKey and
 * WriteString rely on that range, so each lookup runs it again. On Save, one blank line goes back
 * before every header except one on the first line.
 */
#include "ini/IniFile.h"

#include "platform/Platform.h"
#include "strutil/StrUtil.h"
#include "strutil/TextFile.h"

tIniFile::tIniFile() { Load(); }

tIniFile::~tIniFile() {
  if (Modified) Save();
}

bool tIniFile::Load() {
  Modified = false;
  // With no name or no file yet, Lines keep what they hold and the load counts as a success.
  if (FileName.empty() || !Platform().FileExists(FileName)) return true;
  tFilePtr f = Platform().OpenFile(FileName, "rb");
  if (!f) return false;
  std::string line;
  while (ReadLine(f.get(), line))
    if (!line.empty()) Lines.push_back(LimitText(line));
  return !std::ferror(f.get());
}

void tIniFile::SplitLine(const std::string& line, std::string& key, std::string& value) const {
  key.clear();
  value.clear();
  if (!line.empty() && line[0] == ';') return;
  auto eq = line.find('=');
  if (eq == std::string::npos) {
    value = line;
    return;
  }
  key = line.substr(0, eq);
  value = line.substr(eq + 1);
}

bool tIniFile::FindSection(const std::string& name) {
  std::string header = "[" + name + "]";
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    if (Lines[i].empty() || Lines[i][0] != '[' || !SameText(Lines[i], header)) continue;
    std::size_t end = i + 1;
    while (end < Lines.size() && (Lines[end].empty() || Lines[end][0] != '[')) ++end;
    SectionStart = static_cast<int>(i);
    SectionEnd = static_cast<int>(end - 1);
    return true;
  }
  return false;
}

int tIniFile::FindKey(std::string& value, const std::string& key, const std::string& section) {
  if (!FindSection(section)) return -2;
  std::string k, v;
  for (int i = SectionStart + 1; i <= SectionEnd; ++i) {
    SplitLine(Lines[i], k, v);
    if (SameText(k, key)) {
      value = v;
      return i;
    }
  }
  return -1;
}

void tIniFile::SetFile(const std::string& name) {
  std::string file = name;
  if (!KeepExtension) {
    file = ChangeFileExt(name, ".INI");
    // A case-sensitive file system would otherwise never find the vendor's "setup.ini".
    std::string lower = ChangeFileExt(name, ".ini");
    if (!Platform().FileExists(file) && Platform().FileExists(lower)) file = lower;
  }
  // A name that matches in any case keeps both the loaded lines and any pending changes.
  if (SameText(file, FileName)) return;
  if (Modified) Save();
  Lines.clear();
  FileName = file;
  // After a failed load, Save refuses until a later switch to another file loads successfully.
  LoadFailed = !Load();
}

bool tIniFile::Save() {
  // Lines that are only part of the file must never take the whole file's place.
  if (LoadFailed) return false;
  std::vector<std::string> out;
  out.reserve(Lines.size() + 8);
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    if (i > 0 && !Lines[i].empty() && Lines[i][0] == '[') out.emplace_back();
    out.push_back(Lines[i]);
  }
  // A link keeps pointing at the file it did, now with the new content.
  std::string error;
  if (!WriteTextFile(FileName, out, error, lrFollow)) return false;
  Modified = false;
  return true;
}

bool tIniFile::ReadString(const std::string& file, const std::string& section, const std::string& key,
                          std::string& value, const std::string& def) {
  SetFile(file);
  // A missing section or key gives def. A present key with an empty value stays empty and so
  // answers false.
  if (FindKey(value, key, section) < 0) value = def;
  return !value.empty();
}

void tIniFile::WriteString(const std::string& file, const std::string& section, const std::string& key,
                           const std::string& value) {
  // Select the file first: switching files reloads and so clears Modified.
  SetFile(file);
  // This is set before any change, so even a removal that finds nothing marks the file for saving.
  Modified = true;
  std::string entry = LimitText(key + "=" + value);
  if (key.empty() && value.empty() && FindSection(section)) {
    Lines.erase(Lines.begin() + SectionStart, Lines.begin() + SectionEnd + 1);
    return;
  }
  std::string old;
  int r = FindKey(old, key, section);
  if (value.empty()) {
    // A found key always sits below its header, so its index is at least 1.
    if (r > 0) Lines.erase(Lines.begin() + r);
  } else if (r > 0) {
    Lines[r] = entry;
  } else if (r == -1) {
    // A new key goes at the end of its section, just before the next header.
    Lines.insert(Lines.begin() + SectionEnd + 1, entry);
  } else {
    // With no such section, the header and the entry are appended at the end of the file.
    Lines.push_back(LimitText("[" + section + "]"));
    Lines.push_back(entry);
  }
}
