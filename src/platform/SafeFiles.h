#pragma once
// Making files and directories below a trusted directory without following symbolic links.
// Every component below the root is opened with O_NOFOLLOW while its parent is held open,
// so a link planted in the tree can neither redirect a write nor be written through. Modes
// and times are set on the open file, and new content goes to a temporary file beside its
// final name that is renamed over that name only once it is complete.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/Platform.h"

// Owns one file descriptor.
class tFd {
 public:
  tFd() = default;
  explicit tFd(int fd) : Fd_(fd) {}
  ~tFd() { Reset(); }
  tFd(tFd&& other) noexcept : Fd_(other.Release()) {}
  tFd& operator=(tFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  int Get() const { return Fd_; }
  bool Valid() const { return Fd_ >= 0; }
  int Release() {
    int fd = Fd_;
    Fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1);

 private:
  int Fd_ = -1;
};

// Temporary files start with this. A run killed while writing one leaves it behind; the
// next tree that makes files in that directory removes it.
inline constexpr const char* kPartialPrefix = ".qxpart.";

// DOS date and time (local time) as seconds since the epoch; false when it names no time.
bool DosTimeToUnix(uint32_t dosDateTime, std::time_t& t);

// The process's file creation mask.
mode_t CreationMask();

class tSafeTree {
 public:
  // `root`: engine path of the directory below which everything is made. Links along the
  // root's own path are followed: it is the directory the user chose. Nothing is touched
  // before the first call.
  explicit tSafeTree(std::string root);
  tSafeTree(const tSafeTree&) = delete;
  tSafeTree& operator=(const tSafeTree&) = delete;

  const std::string& Root() const { return Root_; }

  // Gets the engine path of every directory the tree makes.
  using tMadeHook = std::function<void(const std::string& path)>;

  // Opens the directory `rel` below the root ("" is the root; components are separated by
  // the personality's separators), making the root, its parents and the missing components
  // when `create`. 0 with `dir` set to a descriptor that stays valid until the next call, or
  // an errno: ELOOP when a component is a symbolic link, ENOTDIR when it is not a directory.
  // A directory opened for making files in is first rid of partial files of dead runs.
  int OpenDir(const std::string& rel, bool create, const tMadeHook& made, int& dir);

  // The name under which `name` stands in `dir`: `name` when it exists or the personality
  // tells case apart, otherwise an entry that differs from it only in case, if any.
  static std::string ResolveName(int dir, const std::string& name);

  // Removes the file `rel` below the root: never a directory, never through a link along
  // the way (a link at `rel` itself is removed, not its target). 0 or an errno.
  int RemoveFile(const std::string& rel);

 private:
  int OpenRoot(bool create, const tMadeHook& made);
  void RemovePartials(int dir);

  std::string Root_;
  tFd RootFd_;
  std::string LastRel_;
  tFd LastFd_;
  std::set<std::string> Swept_;  // directories already rid of partial files
};

// New content for the name `name` in a directory, written to a temporary file beside it.
class tNewFile {
 public:
  tNewFile() = default;
  ~tNewFile() { Discard(); }
  tNewFile(const tNewFile&) = delete;
  tNewFile& operator=(const tNewFile&) = delete;

  // Creates the temporary file in `dir` (which stays held). 0 or an errno.
  int Create(int dir, const std::string& name);
  bool IsOpen() const { return File_.Valid(); }
  // Writes all of `data`. 0 or an errno.
  int Write(const void* data, std::size_t size);
  // Sets `mode` and the modification time (when given) on the open file, closes it and
  // renames it over the name: a link standing there is replaced, not written through. 0 or an errno; on
  // failure the temporary file is gone and the name is left as it was.
  int Commit(mode_t mode, std::optional<std::time_t> mtime);
  // Drops the temporary file; the name is left as it was.
  void Discard();

 private:
  tFd Dir_;
  tFd File_;
  std::string Name_;
  std::string Temp_;
};

// Creates the file at engine path `path` new and empty, open for reading and writing:
// whatever stands at that name (a leftover, a link) is removed first, never followed, and
// the file is made exclusively. Null with errno set on failure.
tFilePtr CreateFreshFile(const std::string& path);
