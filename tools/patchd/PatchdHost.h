#pragma once
// What patchd needs from the system it runs on (PatchdPosix.cpp, PatchdWin32.cpp). Names
// are relative to the current directory or absolute; "/" separates their parts everywhere.

#include <cstdio>
#include <string>
#include <vector>

namespace patchd {

// The absolute name `path` finally stands for, links resolved; empty when it does not.
std::string RealPath(const std::string& path);
// False when a link along `target` (below `root`, a RealPath) leads out of `root` or nowhere
// (main.cpp: the same walk on every host).
bool StaysInside(const std::string& root, const std::string& target);
// What stands at `path`, links not followed.
enum class tEntry { eMissing, eLink, eOther };
tEntry EntryAt(const std::string& path);
// `path` is `root` or lies below it (both RealPaths).
bool Below(const std::string& path, const std::string& root);
// The separator RealPath answers with.
extern const char kPathSep;
// Something, a link included, stands at `path`.
bool Exists(const std::string& path);
// Each true on success; false with errno set.
bool MakeDir(const std::string& dir);
bool RemoveFile(const std::string& path);
bool RemoveDir(const std::string& dir);
// Renames `from` over `to`, which may exist (read-only or not).
bool Replace(const std::string& from, const std::string& to);
// Creates `path` new for writing, never through a link; null with errno set.
std::FILE* CreateNew(const std::string& path);
// Gives the new file the permissions `target` has (the usual ones when it does not exist).
bool TakePermissions(std::FILE* file, const std::string& target);
// A scratch file for reading and writing, gone once closed.
std::FILE* ScratchFile();
// Runs `patch` with `args` (without the program name), standard input from `input`,
// standard output to `output` (null: discarded), standard error to ours. Its exit status,
// or -1 with `why` set when it could not be run.
int RunPatch(const std::vector<std::string>& args, std::FILE* input, std::FILE* output, std::string& why);
// Ends the program at once, as a kill would (for the interruption tests).
[[noreturn]] void KillSelf();

}  // namespace patchd
