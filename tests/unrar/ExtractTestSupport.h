#pragma once
// Shared pieces of the extractor tests: entries and archives made by our archive writer, and
// a picture of a directory tree to compare.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "RarWriter.h"
#include "testutil/TestUtil.h"

namespace extracttest {

namespace fs = testutil::fs;

// 2001-02-03 04:05:12 as a DOS date and time.
constexpr uint32_t kDosTime = (uint32_t(2001 - 1980) << 25) | (2u << 21) | (3u << 16) | (4u << 11) | (5u << 5) | 6u;

inline tRarEntryLayout File(const std::string& name, const std::string& data) {
  tRarEntryLayout e;
  e.Name = name;
  e.Data = data;
  e.DosTime = kDosTime;
  return e;
}

inline tRarEntryLayout Dir(const std::string& name) {
  tRarEntryLayout e;
  e.Name = name;
  e.Directory = true;
  return e;
}

// Writes the archive `name` into the scratch directory `tmp` (anything with a "/" operator).
template <class tDir>
std::string Make(const tDir& tmp, const std::string& name, const tRarArchiveLayout& layout) {
  std::string error;
  EXPECT_TRUE(WriteRarArchive(tmp / name, layout, &error)) << error;
  return tmp / name;
}

template <class tDir>
std::string Make(const tDir& tmp, const std::string& name, std::vector<tRarEntryLayout> entries) {
  tRarArchiveLayout layout;
  layout.Entries = std::move(entries);
  return Make(tmp, name, layout);
}

// A crafted block with its header check filled in (the header is all but `dataBytes` at the end).
inline std::string Sealed(std::string block, std::size_t dataBytes = 0) {
  uint16_t check = rar::HeaderCheck(block.data(), block.size() - dataBytes);
  block[0] = char(check & 0xFF);
  block[1] = char(check >> 8);
  return block;
}

// Every file and directory below dir, relative ("/" ends a directory), with its content.
inline std::map<std::string, std::string> Tree(const fs::path& dir) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(dir, ec))) return files;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const auto& e = *it;
    std::string rel = e.path().lexically_relative(dir).string();
    if (e.is_symlink())
      files[rel + "@"] = fs::read_symlink(e.path()).string();
    else if (e.is_directory())
      files[rel + "/"] = "";
    else
      files[rel] = testutil::ReadFile(e.path().string());
  }
  return files;
}

// Runs `body` in a child process and hands back what it returned, or, for a child that did
// not end normally, what it had returned so far ("" here) and a note on how it ended.
inline std::string InChild(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string text = body();
    if (::write(fds[1], text.data(), text.size()) < 0) _exit(2);
    _exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) out += "[killed by signal " + std::to_string(WTERMSIG(status)) + "]";
  return out;
}

}  // namespace extracttest
