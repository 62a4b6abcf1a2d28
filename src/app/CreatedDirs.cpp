#include "app/CreatedDirs.h"

#include <algorithm>

#include "platform/Platform.h"

namespace {

// `path` and every directory above it, from the top down, without the root or a drive
// ("C:"); no trailing separator.
std::vector<std::string> Chain(const std::string& path) {
  std::vector<std::string> chain;
  char sep = Platform().PathSep();
  std::string p = path;
  while (p.size() > 1 && p.back() == sep) p.pop_back();
  for (std::size_t i = 1; i <= p.size(); ++i) {
    if (i < p.size() && p[i] != sep) continue;
    std::string prefix = p.substr(0, i);
    if (prefix.empty() || prefix.back() == ':' || prefix == std::string(1, sep)) continue;
    chain.push_back(prefix);
  }
  return chain;
}

// True when `dir` is `above` or lies below it.
bool Below(const std::string& dir, const std::string& above) {
  return dir == above || (above.size() < dir.size() && dir.compare(0, above.size(), above) == 0 &&
                          dir[above.size()] == Platform().PathSep());
}

}  // namespace

void tCreatedDirs::Around(const std::string& path, const std::function<void()>& create) {
  std::vector<std::string> missing;
  for (auto& dir : Chain(path))
    if (!Platform().DirExists(dir)) missing.push_back(dir);
  auto record = [&] {
    for (auto& dir : missing)
      if (Platform().DirExists(dir) && std::find(Dirs_.begin(), Dirs_.end(), dir) == Dirs_.end()) Dirs_.push_back(dir);
  };
  try {
    create();
  } catch (...) {
    record();
    throw;
  }
  record();
}

void tCreatedDirs::Remove(const std::string& keepPath) {
  std::vector<std::string> keepChain = Chain(keepPath);
  std::string keep = keepChain.empty() ? std::string() : keepChain.back();
  std::vector<std::string> dirs = std::move(Dirs_);
  Dirs_.clear();
  // Deepest first, so a parent is empty once its children are gone.
  std::sort(dirs.begin(), dirs.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (auto& dir : dirs) {
    if (!keep.empty() && Below(keep, dir)) continue;
    Platform().RemoveDir(dir);  // fails, as it should, when something was put there
  }
}
