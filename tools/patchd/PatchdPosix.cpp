// patchd on a POSIX host.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "PatchdHost.h"

// The process environment, which RunPatch copies entry by entry into the child's environment,
// leaving out the settings SteersPatch names.
extern char** environ;

namespace {

mode_t CreationMask() {
  // The mask can only be read by setting it, so it is set to 0 and at once put back; the old value
  // is the answer.
  mode_t old = ::umask(0);
  ::umask(old);
  return old;
}

// Settings of the caller that would change what `patch` does; it runs without them.
bool SteersPatch(const char* entry) {
  // Each name includes its "=", so only that exact variable matches: "PATCH_GET=1" is left out,
  // while "PATCH_GETTER=1" stays. Unlike on Windows, the match is case-sensitive.
  static const char* const kNames[] = {"POSIXLY_CORRECT=", "PATCH_GET=", "PATCH_VERSION_CONTROL=",
                                       "VERSION_CONTROL=", "SIMPLE_BACKUP_SUFFIX="};
  for (const char* name : kNames)
    if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
  return false;
}

}  // namespace

namespace patchd {

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

const char kPathSep = '/';

bool Below(const std::string& path, const std::string& root) {
  // With root "/", the general test below would need path[1] to be '/', so it is answered
  // directly.
  if (root == "/") return true;
  // The separator check keeps a sibling with a longer name out: root "/home/a" and path "/home/ab"
  // fail because path[7] is 'b'.
  return path == root || (path.compare(0, root.size(), root) == 0 && path.size() > root.size() &&
                          path[root.size()] == '/');
}

tEntry EntryAt(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling link counts as eLink, not eMissing.
  if (::lstat(path.c_str(), &st) != 0) return tEntry::eMissing;
  return S_ISLNK(st.st_mode) ? tEntry::eLink : tEntry::eOther;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool MakeDir(const std::string& dir) { return ::mkdir(dir.c_str(), 0777) == 0; }
bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }
bool RemoveDir(const std::string& dir) { return ::rmdir(dir.c_str()) == 0; }
bool Replace(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

std::FILE* CreateNew(const std::string& path) {
  // O_EXCL with O_NOFOLLOW fails when anything, a link included, already stands at `path`. Mode
  // 0600 holds until TakePermissions sets the final mode.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    // close may overwrite errno; it is saved so the caller sees why fdopen failed.
    int err = errno;
    ::close(fd);
    errno = err;
  }
  return f;
}

bool TakePermissions(std::FILE* file, const std::string& target) {
  struct stat st;
  // stat follows links here. The mask 07777 keeps the permission, setuid, setgid and sticky bits.
  // A missing target gets 0666 less the umask, e.g. umask 022 gives 0644.
  mode_t mode = ::stat(target.c_str(), &st) == 0 ? st.st_mode & 07777 : 0666 & ~CreationMask();
  return ::fchmod(::fileno(file), mode) == 0;
}

std::FILE* ScratchFile() { return std::tmpfile(); }

int RunPatch(const std::vector<std::string>& args, std::FILE* input, std::FILE* output, std::string& why) {
  std::vector<std::string> words = args;
  // The child's argv[0].
  words.insert(words.begin(), "patch");
  std::vector<char*> argv;
  // argv points into `words`, which lives until after the spawn.
  for (auto& a : words) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e)
    if (!SteersPatch(*e)) envp.push_back(*e);
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ::fileno(input), STDIN_FILENO);
  if (output) {
    // Flushed so that anything already buffered in `output` lands before what patch writes.
    std::fflush(output);
    posix_spawn_file_actions_adddup2(&actions, ::fileno(output), STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid;
  // posix_spawnp searches PATH for "patch" and reports failure through its return value, not
  // errno.
  int rc = posix_spawnp(&pid, "patch", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    why = std::string("cannot run patch: ") + std::strerror(rc);
    return -1;
  }
  int status;
  // Waiting resumes after an interrupting signal.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      why = std::string("lost track of patch: ") + std::strerror(errno);
      return -1;
    }
  }
  if (!WIFEXITED(status)) {
    why = "patch was killed by signal " + std::to_string(WTERMSIG(status));
    return -1;
  }
  return WEXITSTATUS(status);
}

void KillSelf() {
  ::raise(SIGKILL);
  // Reached only if raise returns. 137 is the status a shell reports for a process killed by
  // signal 9.
  std::_Exit(137);
}

}  // namespace patchd
