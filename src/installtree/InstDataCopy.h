#pragma once
#include <functional>
#include <vector>

#include "installtree/InstDataLeaf.h"

// Copies the file Arg1, or in list mode ("|" + list file) the files the list names from the
// source directory Value, into Arg2 below the installation directory.
class tInstDataCopy : public tInstDataParam {
 public:
  using tInstDataParam::tInstDataParam;
  // Only list mode asks the user for a source directory.
  void CollectParams(tParamList& list) override;
  void Plan(std::vector<std::string>& lines) const override;
  // The source directory must exist and hold every file of the list.
  void CheckParam() override;
  void Install() override;
  int CountSteps() const override { return 1; }
  // The destination, the file or the list and, where the source directory is known, every
  // source file and the size they add up to.
  void CheckProduct(tProductCheck& check) const override;

 protected:
  bool ListMode() const { return !Arg1.empty() && Arg1[0] == '|'; }
  std::string ListFile() const { return Arg1.substr(1); }
  // For the product check: the list file and its lines; with a source directory (Value)
  // also every file they name, whose sizes go to `files`. False when the sources could
  // not be looked at.
  bool CheckList(tProductCheck& check, std::vector<uint64_t>& files) const;

 private:
  void CopySingleFile(const std::string& targetDir);
  void CopyList(const std::string& targetDir);
  // Why a list line's destination or source may not be used; empty when both are fine.
  static std::string ListLineProblem(const std::string& dest, const std::string& file);
  // Calls `line` with the destination and source fields of every line of the list that is
  // not skipped, and its number in the list. False when the list cannot be opened.
  bool ForEachListLine(const std::function<void(const std::string&, const std::string&, int)>& line) const;
};
