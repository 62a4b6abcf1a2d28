// Starting a child process on a POSIX host.

#include "platform/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Platform.h"

extern char** environ;

namespace {

// Owns the spawn attributes and file actions for one start.
struct tSpawnSetup {
  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attr;
  tSpawnSetup() {
    posix_spawn_file_actions_init(&Actions);
    posix_spawnattr_init(&Attr);
  }
  ~tSpawnSetup() {
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attr);
  }
};

// A descriptor of the file that is not one of the three standard ones, so that placing
// standard output cannot overwrite the descriptor meant for standard error.
struct tHighFd {
  int Fd = -1;
  bool Owned = false;
  explicit tHighFd(int fd) : Fd(fd) {
    if (fd >= 0 && fd <= 2) {
      Fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      Owned = Fd >= 0;
    }
  }
  ~tHighFd() {
    if (Owned) ::close(Fd);
  }
};

std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> p;
  p.reserve(texts.size() + 1);
  for (auto& t : texts) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

int Spawn(const std::string& hostProgram, std::vector<std::string> argv, const tEnvBlock* environment,
          std::FILE* out, std::FILE* err, int& exitCode) {
  if (hostProgram.empty()) return ENOENT;
  if (std::fflush(out) != 0 || std::fflush(err) != 0) return errno;
  tHighFd outFd(::fileno(out));
  tHighFd errFd(::fileno(err));
  if (outFd.Fd < 0 || errFd.Fd < 0) return errno ? errno : EBADF;

  tSpawnSetup setup;
  int rc = posix_spawn_file_actions_adddup2(&setup.Actions, outFd.Fd, STDOUT_FILENO);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&setup.Actions, errFd.Fd, STDERR_FILENO);
  // The child starts with a clean signal state, whatever the terminal library set up here.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&setup.Attr, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&setup.Attr, &all);
  if (rc == 0) rc = posix_spawnattr_setflags(&setup.Attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (rc != 0) return rc;

  std::vector<char*> args = PointersTo(argv);
  std::vector<std::string> envCopy;
  std::vector<char*> envp;
  char** env = environ;
  if (environment) {
    envCopy = *environment;
    envp = PointersTo(envCopy);
    env = envp.data();
  }

  // posix_spawn (unlike fork and exec by hand) reports a failed exec as its own result,
  // so a missing program never looks like a child that exited with 127.
  pid_t pid;
  rc = posix_spawn(&pid, hostProgram.c_str(), &setup.Actions, &setup.Attr, args.data(), env);
  if (rc != 0) return rc;

  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  if (done < 0)
    exitCode = -1;  // started and ended, but the status is gone (SIGCHLD ignored, say)
  else if (WIFEXITED(status))
    exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    exitCode = 128 + WTERMSIG(status);
  else
    exitCode = -1;
  return 0;
}

}  // namespace

int RunProgram(const std::string& path, const std::string& params, const tEnvBlock* environment,
               std::FILE* out, std::FILE* err, int& exitCode) {
  std::vector<std::string> argv;
  if (Platform().IsWin32()) {
    argv = SplitWin32CommandLine(Win32CommandLine(path, params));
  } else {
    argv = SplitParams(params);
    argv.insert(argv.begin(), path);
  }
  // Path names the program file itself: no search along the program search path.
  if (argv[0].empty()) return ENOENT;
  std::string host = Platform().HostPath(argv[0]);
  return Spawn(host, std::move(argv), environment, out, err, exitCode);
}
