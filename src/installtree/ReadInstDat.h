#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "installtree/InstDataRoot.h"

// Reads install.dat into a new, pruned tree. Raises eInstDatError for a bad line or an
// empty result, eIoError when the file cannot be opened or read.
std::unique_ptr<tInstDataRoot> ReadInstallDat(const std::string& path);

// Calls `line` with every line of the file, without its line end and not yet cut to the
// installer's length, and its number from 1. Raises eIoError as ReadInstallDat does.
void ForEachDatLine(const std::string& path, const std::function<void(std::string_view line, int number)>& line);

// What a line of install.dat was.
enum tDatLine : uint8_t {
  dlSkipped,       // a comment or a blank line
  dlProduct,       // PRODUCT=
  dlBaseDir,       // the base-directory key of the running personality
  dlOtherBaseDir,  // the other personality's, ignored
  dlIniName,       // INSTALLINI=
  dlHint,          // INSTALLHINT=
  dlNode,          // a node line, its node placed in the tree
};

class tTreeBuilder;

// install.dat one line at a time, with every rule ReadInstallDat applies: the reader and the
// product check both read through it.
class tInstDatReader {
 public:
  explicit tInstDatReader(tInstDataRoot& root);
  ~tInstDatReader();
  tInstDatReader(const tInstDatReader&) = delete;
  tInstDatReader& operator=(const tInstDatReader&) = delete;

  // Reads one line, given without its line end, into the root. Raises eInstDatError for a
  // bad line; a line that raised leaves the tree as it was.
  tDatLine ReadLine(std::string_view line);
  // The node placed by the last dlNode line.
  tInstData* LastNode() const { return LastNode_; }

 private:
  tInstDataRoot& Root;
  std::unique_ptr<tTreeBuilder> Tree;
  std::string BaseKey;
  bool First = true;
  tInstData* LastNode_ = nullptr;
};
