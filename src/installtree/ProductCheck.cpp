/*
 * Runs install.dat through the installer's own reader line by line and gathers findings, each
 * tagged with the line number held in Line_ at the time. Each node line's CheckProduct is called
 * with this check while the header values still stand as at that line. After the last line come
 * the hint, product and base-directory checks and the prune, and the findings are stably sorted by
 * line. Archives are walked once each and kept in Archives_; RunProductCheck prints the findings
 * and a tally.
 */
#include "installtree/ProductCheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <ostream>

#include "installtree/Errors.h"
#include "installtree/InstDataRoot.h"
#include "installtree/ReadInstDat.h"
#include "platform/Platform.h"
#include "strutil/StrUtil.h"
#include "unrar/RarExtractor.h"

namespace {

const char* const kTypeNames[] = {"Everything", "Everything that's Free", "Custom selection"};
// CheckHints judges hint i against kTypeNames[i], so the order of the names is the order of the
// hints.
constexpr std::size_t kTypes = 3;
// The type page shows a hint in 3 lines of 48 columns.
constexpr std::size_t kHintRoom = 3 * 48;
const std::string kUpdateTool = "patchd.exe";

// Characters as the screen counts them: UTF-8 continuation bytes take no column.
std::size_t Columns(const std::string& text) {
  // Every byte but a 10xxxxxx continuation byte counts: "é", stored as 0xC3 0xA9, takes one
  // column.
  return std::size_t(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The size field of a node line, as the installer's reader finds it.
std::string SizeField(std::string_view line) {
  // Cut at kMaxText first, as ReadLine does, so the field is the one the installer reads.
  std::string_view t = TrimView(line.substr(0, kMaxText));
  std::size_t close = t.find(']');
  if (close == std::string_view::npos) return std::string();
  tLineFields fields(t.substr(close + 1));
  for (int skip = 0; skip < 3; ++skip) fields.NextView();  // kind, state, title
  return fields.Next();
}

// Walks an archive for the check: every file entry and every failure, nothing written.
class tArchiveWalk : public tRarExtractor {
 public:
  tArchiveWalk(const std::string& name, tArchiveContents& contents, std::vector<std::string>& failures)
      : tRarExtractor(name), Contents(contents), Failures(failures) {}
  void EntryFound(const std::string& name, uint64_t size, bool directory) override {
    if (!directory) Contents.Files.push_back({name, size});
  }
  void FailureFound(const tRarFailure& failure) override {
    // A failure of the archive as a whole shows only its reason, because Archive already puts the
    // archive's name in front.
    Failures.push_back(failure.Entry == ArcName() ? failure.Reason : failure.Text());
  }

 private:
  tArchiveContents& Contents;
  std::vector<std::string>& Failures;
};

}  // namespace

tProductCheck::tProductCheck(std::string datPath) : DatPath_(std::move(datPath)) {}

int tProductCheck::Faults() const {
  // Notes stay out of this count, which decides RunProductCheck's result.
  return int(std::count_if(Findings_.begin(), Findings_.end(), [](const tFinding& f) { return !f.Note; }));
}

int tProductCheck::ArchivesWalked() const {
  // A named but missing archive stays in Archives_ with Found false and is not counted.
  return int(std::count_if(Archives_.begin(), Archives_.end(), [](const auto& a) { return a.second.Found; }));
}

void tProductCheck::Add(const std::string& text, bool note) { Findings_.push_back(tFinding{Line_, text, note}); }
void tProductCheck::Fault(const std::string& text) { Add(text, false); }
void tProductCheck::Note(const std::string& text) { Add(text, true); }

void tProductCheck::Run() {
  // Every list, count and flag is reset, so Run may be called again on the same object.
  Findings_.clear();
  Archives_.clear();
  ListFiles_ = SourceFiles_ = 0;
  ToolChecked_ = false;
  tInstDataRoot root;
  tInstDatReader reader(root);
  std::map<std::string, int> firstLineOf;
  std::vector<int> hintLines;
  bool product = false, baseDir = false;
  try {
    ForEachDatLine(DatPath_, [&](std::string_view line, int number) {
      Line_ = number;
      Text_ = line;
      if (line.size() > kMaxText) {
        const std::string limit = std::to_string(kMaxText);
        Fault("the line is longer than " + limit + " characters: the installer reads only the first " + limit);
      }
      tDatLine kind;
      try {
        kind = reader.ReadLine(line);
      } catch (const eInstDatError& e) {
        Fault(e.what());
        return;
      }
      switch (kind) {
        case dlProduct: product = true; break;
        case dlBaseDir: baseDir = true; break;
        case dlHint: hintLines.push_back(number); break;
        case dlNode: {
          const tInstData& node = *reader.LastNode();
          // emplace keeps the first line number, so a third use still points at the first.
          auto [first, added] = firstLineOf.emplace(node.Id, number);
          if (!added)
            Fault("identifier [" + node.Id + "] is used again (first on line " + std::to_string(first->second) +
                  "): the installer installs only one of them");
          // Now, while the header values stand as the installer has them at this line.
          node.CheckProduct(*this);
          break;
        }
        default: break;
      }
    });
  } catch (const eInstallError& e) {
    Line_ = 0;
    Fault(e.what());
    return;
  }
  Line_ = 0;
  // Text_ viewed the reading buffer of ForEachDatLine, which is gone once it returns.
  Text_ = std::string_view();
  CheckHints(hintLines, root.Hints);
  if (!product) Fault("no PRODUCT= line: the installer's titles show no product name");
  if (!baseDir) Fault("no " + Platform().BaseDirKey() + " line: the installer proposes no base directory");
  if (!root.Prune()) Fault("Nothing to install.");
  std::stable_sort(Findings_.begin(), Findings_.end(),
                   [](const tFinding& a, const tFinding& b) { return a.Line < b.Line; });
}

void tProductCheck::CheckHints(const std::vector<int>& hintLines, const std::vector<std::string>& hints) {
  for (std::size_t i = 0; i < hints.size(); ++i) {
    // hintLines and Hints grow together, one entry for each dlHint line, so each fault points at
    // its own INSTALLHINT= line.
    Line_ = hintLines[i];
    // With four hints, the fourth (i = 3) has no install type to be shown for.
    if (i >= kTypes)
      Fault("hint " + std::to_string(i + 1) + " is never shown: there are " + std::to_string(kTypes) +
            " install types");
    else if (Columns(hints[i]) > kHintRoom)
      Fault("the hint for " + std::string(kTypeNames[i]) + " has " + std::to_string(Columns(hints[i])) +
            " characters: the type page shows at most " + std::to_string(kHintRoom) + " (3 lines of 48)");
  }
  Line_ = 0;
  // One hint, for example, leaves "Everything that's Free, Custom selection" named as missing.
  if (hints.size() >= kTypes) return;
  std::string missing;
  for (std::size_t i = hints.size(); i < kTypes; ++i)
    missing += std::string(missing.empty() ? "" : ", ") + kTypeNames[i];
  Fault(std::to_string(hints.size()) + " INSTALLHINT= lines for " + std::to_string(kTypes) +
        " install types: the type page shows no hint for " + missing);
}

const tArchiveContents& tProductCheck::Archive(const std::string& name, bool dropsGroup) {
  // try_emplace adds an entry only on the first use of a name, so the walk and its failure faults
  // happen once.
  auto [it, added] = Archives_.try_emplace(name);
  tArchiveContents& contents = it->second;
  if (added) {
    contents.Found = FileExists(name);
    if (contents.Found) {
      std::vector<std::string> failures;
      tArchiveWalk walk(name, contents, failures);
      // Entries and failures arrive through the overridden EntryFound and FailureFound while Test
      // runs.
      walk.Test();
      for (const auto& failure : failures) Fault("'" + name + "': " + failure);
    }
  }
  // Unlike walk failures, a missing archive is reported at every line that names it.
  if (!contents.Found)
    Fault("'" + name + "' not found: the installer leaves " + (dropsGroup ? "this line's group" : "this line") +
          " out");
  return contents;
}

void tProductCheck::CheckSize(const std::vector<uint64_t>* files) {
  // Text_ is the line in hand, set only during Run's walk.
  std::string field = SizeField(Text_);
  int declared = 0;
  if (!ParseInt32(field, declared)) {
    Fault("size '" + field + "' is not a whole number of KiB: the installer counts 0 KiB");
    return;
  }
  if (declared < 0) {
    Fault("size " + field + " KiB is negative");
    return;
  }
  if (!files) return;
  // Example: files of 5000 and 100 bytes give bytes 5100 and steps 2 + 1 = 3, so 4 to 12 KiB is
  // accepted.
  constexpr uint64_t kStepBytes = kSizeStepKiB * 1024;
  uint64_t bytes = 0, steps = 0;
  for (uint64_t size : *files) {
    bytes += size;
    steps += (size + kStepBytes - 1) / kStepBytes;
  }
  // With no files steps is 0, and max lets the line declare 0 to 4 KiB.
  const uint64_t low = bytes / 1024, high = std::max<uint64_t>(steps, 1) * kSizeStepKiB;
  if (uint64_t(declared) >= low && uint64_t(declared) <= high) return;
  std::string what = "the line puts no files on the drive";
  if (!files->empty())
    what = "its " + std::to_string(files->size()) + (files->size() == 1 ? " file takes " : " files take ") +
           std::to_string(bytes) + " bytes";
  Fault("size " + std::to_string(declared) + " KiB, but " + what + ": " + std::to_string(low) + " to " +
        std::to_string(high) + " KiB expected");
}

uint64_t tProductCheck::SourceFileSize(const std::string& path) {
  // Counted even when the file cannot be opened or examined; such a file reads as 0 bytes.
  ++SourceFiles_;
  tFilePtr file = Platform().OpenFile(path, "rb");
  struct stat st {};
  if (!file || ::fstat(::fileno(file.get()), &st) != 0) return 0;
  return uint64_t(st.st_size);
}

void tProductCheck::RequireUpdateTool() {
  // Looked at once a run, so many update packages give at most one fault.
  if (ToolChecked_) return;
  ToolChecked_ = true;
  if (!FileExists(kUpdateTool))
    Fault("the update tool '" + kUpdateTool + "' is not beside install.dat: no update package can be applied");
}

int RunProductCheck(std::ostream& out, const std::string& datPath) {
  tProductCheck check(datPath);
  check.Run();
  for (const auto& f : check.Findings())
    out << datPath << (f.Line > 0 ? ":" + std::to_string(f.Line) : std::string()) << ": " << (f.Note ? "note: " : "")
        << EscapeControls(f.Text) << '\n';
  int faults = check.Faults();
  std::string count = std::to_string(faults) + (faults == 1 ? " finding." : " findings.");
  out << "Checked " << check.ArchivesWalked() << " archives, " << check.ListFilesRead() << " list files and "
      << check.SourceFilesSeen() << " source files: "
      << (faults == 0 ? std::string("no findings.") : count) << '\n';
  // Notes alone still give 0.
  return faults == 0 ? 0 : 1;
}
