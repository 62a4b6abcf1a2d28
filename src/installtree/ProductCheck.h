#pragma once
// The product check (`install --check`): install.dat read with every rule the installer
// applies, and everything its lines name (archives, list files, source files, sizes, update
// packages) looked at as the installer would, without installing or writing anything.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct tFinding {
  int Line = 0;       // of install.dat, from 1; 0 for the file as a whole
  std::string Text;
  bool Note = false;  // something the check cannot look at; not a fault
};

// What the walk of one archive found.
struct tArchiveContents {
  bool Found = false;  // the archive exists
  struct tFile {
    std::string Name;  // as stored: upper case, the platform's separators
    uint64_t Size;
  };
  std::vector<tFile> Files;
};

// A declared size is accepted from the exact size of the files in whole KiB (rounded down)
// up to their size with each file rounded up to this step, the block of common file
// systems; an action without files may declare up to one step.
constexpr uint64_t kSizeStepKiB = 4;

class tProductCheck {
 public:
  explicit tProductCheck(std::string datPath = "install.dat");

  // Checks the product in the current directory; the findings come in line order.
  void Run();
  const std::vector<tFinding>& Findings() const { return Findings_; }
  // Findings that are faults (notes not counted).
  int Faults() const;
  // What was looked at, for the closing line.
  int ArchivesWalked() const;
  int ListFilesRead() const { return ListFiles_; }
  int SourceFilesSeen() const { return SourceFiles_; }

  // For the node of the line in hand.
  void Fault(const std::string& text);
  void Note(const std::string& text);
  // The archive's contents, walked once with every check of an extraction; a fault for each
  // failure at its first use. `dropsGroup`: the line is mandatory or hidden, so a missing
  // archive takes its whole group out of the installation.
  const tArchiveContents& Archive(const std::string& name, bool dropsGroup);
  // The declared size of the line in hand against the files (their sizes in bytes) that it
  // puts on the drive; null when they cannot be known here, so that only the field is
  // checked.
  void CheckSize(const std::vector<uint64_t>* files);
  // The size of a file the product holds, counted as a source file seen.
  uint64_t SourceFileSize(const std::string& path);
  void ListFileRead() { ++ListFiles_; }
  // The update tool must lie beside install.dat once any update package is named.
  void RequireUpdateTool();

 private:
  void Add(const std::string& text, bool note);
  void CheckHints(const std::vector<int>& hintLines, const std::vector<std::string>& hints);

  std::string DatPath_;
  std::vector<tFinding> Findings_;
  int Line_ = 0;
  std::string_view Text_;  // the line in hand
  std::map<std::string, tArchiveContents> Archives_;
  int ListFiles_ = 0;
  int SourceFiles_ = 0;
  bool ToolChecked_ = false;
};

// Runs the check in the current directory and prints one line per finding ("install.dat:12:
// ...") and a closing line. 0 when nothing was found, 1 otherwise.
int RunProductCheck(std::ostream& out, const std::string& datPath = "install.dat");
