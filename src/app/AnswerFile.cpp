/*
 * Reads an INI answer file into tAnswers and writes tAnswers back out as one. Reading collects
 * every fault as a line of text and does not stop at the first. tAnswerFileReader keeps the
 * current section and the keys seen so far from one call of Line to the next, so lines must reach
 * it in file order. ReadAnswerFile feeds it the loaded lines. AnswerFileLines builds the same
 * layout the other way round, using the same word lists, with tree titles as comments, and
 * WriteAnswerFile hands those lines to WriteTextFile.
 */
#include "app/AnswerFile.h"

#include <cerrno>
#include <functional>
#include <map>
#include <set>

#include "ini/IniFile.h"
#include "installtree/InstDataParent.h"
#include "platform/Platform.h"
#include "strutil/StrUtil.h"
#include "strutil/TextFile.h"

namespace {

using namespace answerkey;

// One of `words` (without regard to case): its index, or -1.
int WordIndex(const std::vector<std::string>& words, const std::string& value) {
  // The first match wins, so WordIndex(kYesNo, "YES") gives 1.
  for (std::size_t i = 0; i < words.size(); ++i)
    if (SameText(words[i], value)) return int(i);
  return -1;
}

// "a, b or c".
std::string Choices(const std::vector<std::string>& words) {
  std::string text;
  // For {"a", "b", "c"} the separators are "" at i=0, ", " at i=1 and " or " at i=2, which gives
  // "a, b or c". One word gives just that word, and an empty list gives "".
  for (std::size_t i = 0; i < words.size(); ++i)
    text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
  return text;
}

// The order is load-bearing: index 0 is no and 1 is yes, so a WordIndex result reads directly as a
// bool, and the writer indexes the list with answer ? 1 : 0.
const std::vector<std::string> kYesNo = {"no", "yes"};

class tAnswerFileReader {
 public:
  // Keeps a reference, so `answers` must outlive the reader.
  explicit tAnswerFileReader(tAnswers& answers) : Answers(answers) {}

  void Line(const std::string& raw, const tIniFile& ini) {
    std::string line = Trim(raw);
    if (line.empty() || line[0] == ';') return;
    if (line[0] == '[') return Header(line);
    std::string key, value;
    ini.SplitLine(line, key, value);
    // SplitLine still runs on a line without '='. That line is rejected here, before its key is
    // trimmed or used.
    if (line.find('=') == std::string::npos)
      return Fault("line '" + EscapeControls(line) + "': not of the form key=value");
    key = Trim(key);
    value = Trim(value);
    std::string shown = Shown(key);
    // An empty Section means no header has been read yet.
    if (Section.empty())
      return Fault(shown, value, "outside any section; put it under [" + kInstallSection + "], [" +
                                     kComponentsSection + "] or [" + kParamsSection + "]");
    if (Section == "?") return;  // an unknown section was reported once
    // In [Install] keys match without regard to case, so "Type" and "TYPE" clash. In the other
    // sections "a" and "A" are two keys.
    std::string seenKey = Section == kInstallSection ? UpperCase(key) : key;
    // The duplicate test comes before the length test, so a repeated over-long line reports only
    // "given twice".
    if (!Seen.insert(Section + "/" + seenKey).second) return Fault(shown, value, "given twice");
    if (value.size() > kMaxAnswerLength)
      return Fault(shown, value, "longer than " + std::to_string(kMaxAnswerLength) + " characters");
    if (Section == kInstallSection) return InstallKey(key, value);
    // [Install] never reaches this test; an empty key there falls through to "unknown key" in
    // InstallKey.
    if (key.empty()) return Fault(shown, value, "an identifier is missing");
    if (Section == kComponentsSection) {
      // A value that is neither yes nor no has already recorded a fault and adds no component.
      if (int on = YesNo(shown, value); on >= 0) Answers.Components.push_back({key, on == 1});
      return;
    }
    Answers.SetParam(key, value);
  }

  std::vector<std::string> Faults;

 private:
  // Line has already checked that the line starts with '[', so back() is safe. Setting "?" makes
  // the following lines skip silently instead of each reporting the bad section.
  void Header(const std::string& line) {
    if (line.back() != ']') {
      Section = "?";
      return Fault("line '" + EscapeControls(line) + "': a section header ends with ']'");
    }
    // The name is trimmed, so "[ Install ]" is accepted. The stored name is the constant's own
    // spelling, so the later == comparisons match even for "[install]".
    std::string name = Trim(line.substr(1, line.size() - 2));
    for (const auto& known : {kInstallSection, kComponentsSection, kParamsSection})
      if (SameText(name, known)) {
        Section = known;
        return;
      }
    Section = "?";
    Fault("[" + EscapeControls(name) + "]: unknown section; the sections are [" + kInstallSection + "], [" +
          kComponentsSection + "] and [" + kParamsSection + "]");
  }

  void InstallKey(const std::string& key, const std::string& value) {
    std::string shown = Shown(key);
    // On a bad word a fault is recorded and the answer keeps whatever it held before.
    auto word = [&](const std::vector<std::string>& words, std::optional<int>& answer) {
      int i = WordIndex(words, value);
      if (i < 0) return Fault(shown, value, "must be " + Choices(words));
      answer = i;
    };
    auto yesNo = [&](std::optional<bool>& answer) {
      if (int on = YesNo(shown, value); on >= 0) answer = on == 1;
    };
    if (SameText(key, kType)) return word(kInstallTypeWords, Answers.InstallType);
    if (SameText(key, kNameCase)) return word(kNameCaseWords, Answers.NameCase);
    if (SameText(key, kDrive)) {
      // "d" and "d:" both give 'D'. "cd" keeps two characters, so c becomes 0 and the value is a
      // fault.
      std::string letter = value.size() == 2 && value[1] == ':' ? value.substr(0, 1) : value;
      char c = letter.size() == 1 ? UpperChar(letter[0]) : 0;
      if (c < 'A' || c > 'Z') return Fault(shown, value, "must be a drive letter");
      Answers.Drive = c;
      return;
    }
    if (SameText(key, kBaseDir)) {
      // The base directory is taken as written; nothing checks it here.
      Answers.BaseDir = value;
      return;
    }
    if (SameText(key, kUseExisting)) return yesNo(Answers.UseExisting);
    if (SameText(key, kCreateDir)) return yesNo(Answers.CreateDir);
    if (SameText(key, kAllowLowSpace)) return yesNo(Answers.AllowLowSpace);
    if (SameText(key, kOverwrite)) return yesNo(Answers.Overwrite);
    Fault(shown, value, "unknown key; [" + kInstallSection + "] takes " + kType + ", " + kDrive + ", " + kNameCase +
                            ", " + kBaseDir + ", " + kUseExisting + ", " + kCreateDir + ", " + kAllowLowSpace +
                            " and " + kOverwrite);
  }

  // 1 yes, 0 no, -1 neither (a fault is recorded).
  int YesNo(const std::string& shown, const std::string& value) {
    int i = WordIndex(kYesNo, value);
    if (i < 0) Fault(shown, value, "must be yes or no");
    return i;
  }

  // The key as messages show it: with its section unless it is in [Install].
  std::string Shown(const std::string& key) const {
    // The other sections pass the key through Component or Param so messages name the section;
    // [Install] and an empty Section show the bare key.
    if (Section == kComponentsSection) return Component(key);
    if (Section == kParamsSection) return Param(key);
    return key;
  }

  // Key and value both go through EscapeControls before joining "key=value: reason".
  void Fault(const std::string& shown, const std::string& value, const std::string& reason) {
    Fault(EscapeControls(shown) + "=" + EscapeControls(value) + ": " + reason);
  }
  void Fault(const std::string& text) { Faults.push_back(text); }

  tAnswers& Answers;
  std::string Section;  // the known section's name; "?" in an unknown one
  // Entries are "section/key", with the key upper-cased in [Install].
  std::set<std::string> Seen;
};

}  // namespace

// Returns a single fault if the file cannot be opened or loaded. Otherwise it returns the reader's
// faults, and `answers` still holds whatever lines were good.
std::vector<std::string> ReadAnswerFile(const std::string& path, tAnswers& answers) {
  // tIniFile takes a missing file for an empty one; here that is a fault.
  if (!Platform().OpenFile(path, "rb")) return {"cannot open the answer file: " + tPlatform::ErrorText(errno)};
  tIniFile ini;
  ini.KeepExtension = true;
  ini.FileName = path;
  if (!ini.Load()) return {"cannot read the answer file: " + tPlatform::ErrorText(errno)};
  tAnswerFileReader reader(answers);
  for (const auto& line : ini.Lines) reader.Line(line, ini);
  return reader.Faults;
}

// [Install] always appears, but only with the answers that are set; [Components] and [Parameters]
// appear only when they have entries. The yes/no words and index lookups mirror the reader, and
// .at throws std::out_of_range for an index outside its word list.
std::vector<std::string> AnswerFileLines(const tAnswers& answers, const tInstDataRoot& root) {
  std::vector<std::string> lines = {"; Answers for the " + root.ProductTitle() + " installer.",
                                    "; Repeat the installation with: install --answers FILE", "",
                                    "[" + kInstallSection + "]"};
  auto put = [&](const std::string& key, const std::string& value) { lines.push_back(key + "=" + value); };
  auto putYes = [&](const std::string& key, const std::optional<bool>& answer) {
    if (answer) put(key, kYesNo[*answer ? 1 : 0]);
  };
  if (answers.InstallType) put(kType, kInstallTypeWords.at(std::size_t(*answers.InstallType)));
  if (answers.Drive) put(kDrive, std::string(1, *answers.Drive));
  if (answers.NameCase) put(kNameCase, kNameCaseWords.at(std::size_t(*answers.NameCase)));
  if (answers.BaseDir) put(kBaseDir, *answers.BaseDir);
  putYes(kUseExisting, answers.UseExisting);
  putYes(kCreateDir, answers.CreateDir);
  putYes(kAllowLowSpace, answers.AllowLowSpace);
  putYes(kOverwrite, answers.Overwrite);

  // Titles and prompts say what each identifier is.
  std::map<tNodeId, std::string> titles;
  // Visits every child at any depth, counting all states, so hidden items still get titles.
  // emplace keeps the first title found for an id.
  std::function<void(const tInstDataParent&)> walk = [&](const tInstDataParent& group) {
    for (int i = 0; i < group.CountChildren(kAllStates); ++i) {
      tInstData* child = group.GetChild(i);
      titles.emplace(child->Id, child->Title);
      if (auto* g = dynamic_cast<const tInstDataParent*>(child)) walk(*g);
    }
  };
  walk(root);
  auto comment = [&](const tNodeId& id) {
    auto it = titles.find(id);
    // An id with no title, or an empty one, gets no comment line.
    if (it != titles.end() && !it->second.empty()) lines.push_back("; " + EscapeControls(it->second));
  };
  if (!answers.Components.empty()) {
    lines.push_back("");
    lines.push_back("[" + kComponentsSection + "]");
    for (const auto& c : answers.Components) {
      comment(c.Id);
      put(c.Id, kYesNo[c.On ? 1 : 0]);
    }
  }
  if (!answers.Params.empty()) {
    lines.push_back("");
    lines.push_back("[" + kParamsSection + "]");
    for (const auto& p : answers.Params) {
      comment(p.Id);
      put(p.Id, p.Value);
    }
  }
  return lines;
}

bool WriteAnswerFile(const std::string& path, const tAnswers& answers, const tInstDataRoot& root, std::string& error) {
  return WriteTextFile(path, AnswerFileLines(answers, root), error);
}
