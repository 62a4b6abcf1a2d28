#pragma once
// Shared pieces for the unit tests: scratch directories, personality switching and a
// scripted "ask the user".

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <random>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "installtree/Ask.h"
#include "platform/HostPlatform.h"
#include "platform/Platform.h"

namespace testutil {

namespace fs = std::filesystem;

// A fresh directory below the system's temporary directory, removed afterwards.
class tTempDir {
 public:
  tTempDir() {
    static unsigned counter = 0;
    std::random_device random;
    for (;;) {
      Path = fs::temp_directory_path() / ("qxtest." + std::to_string(random()) + "." + std::to_string(++counter));
      if (fs::create_directory(Path)) break;
    }
  }
  ~tTempDir() {
    std::error_code ec;
    fs::permissions(Path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(Path, ec);
  }
  std::string operator/(const std::string& name) const { return (Path / name).string(); }
  fs::path Path;
};

inline void WriteFile(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << content;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs the rest of a test in a directory and returns to the old one afterwards.
class tChangeDir {
 public:
  explicit tChangeDir(const fs::path& dir) : Old(fs::current_path()) { fs::current_path(dir); }
  ~tChangeDir() { fs::current_path(Old); }
  fs::path Old;
};

// Selects a personality for one test; Win32 gets the given drive map. Linux is restored.
class tPersonalityScope {
 public:
  explicit tPersonalityScope(tPersonality p, const std::string& driveMap = "") {
    if (!driveMap.empty()) SetEnv(kDriveMapVariable, driveMap.c_str());
    SelectPersonality(p);
  }
  ~tPersonalityScope() {
    SetEnv(kDriveMapVariable, nullptr);
    SelectPersonality(psLinux);
  }
  // Sets (or, with null, removes) an environment variable.
  static void SetEnv(const char* name, const char* value) {
#ifdef _WIN32
    ::_putenv_s(name, value ? value : "");
#else
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
#endif
  }
};

inline const char* Name(tPersonality p) { return p == psWin32 ? "Win32" : "Linux"; }

// Answers questions from a script and records what was asked.
class tScriptedAsk : public tAsk {
 public:
  explicit tScriptedAsk(std::deque<tAnswer> answers = {}) : Answers(std::move(answers)) { SetAsk(this); }
  ~tScriptedAsk() override { SetAsk(nullptr); }
  tAnswer Ask(const std::string& text, tAskButtons) override {
    Asked.push_back(text);
    if (Answers.empty()) return anCancel;
    tAnswer a = Answers.front();
    Answers.pop_front();
    return a;
  }
  std::deque<tAnswer> Answers;
  std::vector<std::string> Asked;
};

}  // namespace testutil

#include "installtree/ReadInstDat.h"

namespace testutil {

// A tree read from an install.dat text, in a scratch directory of its own.
inline std::unique_ptr<tInstDataRoot> TreeFrom(const std::string& text) {
  tTempDir tmp;
  WriteFile(tmp / "install.dat", text);
  return ReadInstallDat(tmp / "install.dat");
}

// The node with the identifier, searched through all lists.
inline tInstData* Node(tInstDataParent& group, const std::string& id) {
  for (int i = 0; i < group.CountChildren(kAllStates); ++i) {
    tInstData* c = group.GetChild(i);
    if (c->Id == id) return c;
    if (auto* g = dynamic_cast<tInstDataParent*>(c); g && id.compare(0, c->Id.size(), c->Id) == 0)
      if (tInstData* found = Node(*g, id)) return found;
  }
  return nullptr;
}

}  // namespace testutil
