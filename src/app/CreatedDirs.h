#pragma once
// Directories the wizard created on the user's say-so ("Create it?"), so that an abort
// leaves the disk as it found it. No screen involved.

#include <functional>
#include <string>
#include <vector>

class tCreatedDirs {
 public:
  // Runs `create`, which may create `path` and missing directories above it, and
  // remembers each directory of `path` that did not exist before and does now, also when
  // `create` raises.
  void Around(const std::string& path, const std::function<void()>& create);
  // Removes the remembered directories that are still empty, deepest first, except
  // `keep` and the directories above it (an empty `keep` keeps none), and forgets them all.
  void Remove(const std::string& keep = std::string());
  const std::vector<std::string>& Dirs() const { return Dirs_; }

 private:
  std::vector<std::string> Dirs_;  // in the order they were found, parents first
};
