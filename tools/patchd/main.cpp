// patchd.exe: applies one update file, a unified diff, to the files below the current
// directory, all or nothing.
//
//   patchd.exe UPDATEFILE
//
// Standard output carries the verdict the installer watches for: "Update Complete!", or
// "Unable to Update the following files:" followed by one line per file that cannot be
// updated. Reasons and the messages of `patch` go to standard error.
// Exit status: 0 updated, 1 refused (nothing changed), 2 usage or an unreadable update file.
//
// Update files are made with `diff -Naur old new` (or any tool writing a/ b/ prefixes): every
// file name in the diff loses its first component, as `patch -p1` would take it. patchd picks
// the file to change itself (the "+++" name; the "---" name when the file is removed), checks
// that it stays inside the current directory, and hands `patch` one file at a time with that
// name, so nothing in the diff can steer `patch` elsewhere. Names that are absolute, contain
// "..", or lead out through a symbolic link are refused. Context diffs, binary and rename
// sections are refused too, since they would be skipped while the update looked complete.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

constexpr const char* kComplete = "Update Complete!";
constexpr const char* kUnable = "Unable to Update the following files:";

// ---------------------------------------------------------------------------- the diff

struct tSection {
  std::string Name;     // how the file is listed: Target, or the name as written in the diff
  std::string Target;   // relative to the current directory; empty when the names are unusable
  std::string Text;     // header and hunks, fed to `patch`
  std::string Problem;  // why this file cannot be updated; empty when it may be tried
};

struct tDiff {
  std::vector<tSection> Sections;
  std::string Problem;  // why the update file as a whole is refused
};

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The line without its line end.
std::string Bare(const std::string& line) {
  std::string s = line;
  if (!s.empty() && s.back() == '\n') s.pop_back();
  if (!s.empty() && s.back() == '\r') s.pop_back();
  return s;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// The file name of a "--- " or "+++ " line; a time stamp follows a tab.
std::string HeaderName(const std::string& bareLine) {
  std::string name = bareLine.substr(4);
  auto tab = name.find('\t');
  if (tab != std::string::npos) name.resize(tab);
  return name;
}

bool ParseCount(const std::string& s, std::size_t& pos, long& value) {
  std::size_t start = pos;
  value = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    if (value > 100000000) return false;
    value = value * 10 + (s[pos++] - '0');
  }
  return pos > start;
}

// "@@ -a[,b] +c[,d] @@": the line counts b and d (1 when left out).
bool ParseHunkHeader(const std::string& s, long& oldLines, long& newLines) {
  std::size_t pos = 3;
  long dummy;
  auto range = [&](char sign, long& count) {
    if (pos >= s.size() || s[pos++] != sign || !ParseCount(s, pos, dummy)) return false;
    count = 1;
    if (pos < s.size() && s[pos] == ',') {
      ++pos;
      if (!ParseCount(s, pos, count)) return false;
    }
    return true;
  };
  if (!range('-', oldLines)) return false;
  if (pos >= s.size() || s[pos++] != ' ') return false;
  if (!range('+', newLines)) return false;
  return s.compare(pos, 3, " @@") == 0;
}

// Consumes the hunks of one file from lines[i]; the number found, or -1 with `why` set.
int ReadHunks(const std::vector<std::string>& lines, std::size_t& i, std::string& why) {
  int hunks = 0;
  while (i < lines.size() && StartsWith(lines[i], "@@ ")) {
    long oldLeft, newLeft;
    if (!ParseHunkHeader(Bare(lines[i]), oldLeft, newLeft)) {
      why = "malformed hunk header: " + Bare(lines[i]);
      return -1;
    }
    ++i;
    while ((oldLeft > 0 || newLeft > 0) && i < lines.size()) {
      const std::string bare = Bare(lines[i]);
      char kind = bare.empty() ? ' ' : bare[0];  // mailers drop the blank of empty context lines
      if (kind == ' ') {
        if (oldLeft == 0 || newLeft == 0) break;
        --oldLeft, --newLeft;
      } else if (kind == '-') {
        if (oldLeft == 0) break;
        --oldLeft;
      } else if (kind == '+') {
        if (newLeft == 0) break;
        --newLeft;
      } else if (kind != '\\') {
        break;
      }
      ++i;
    }
    if (oldLeft > 0 || newLeft > 0) {
      why = "hunk is cut short or does not match its line counts";
      return -1;
    }
    if (i < lines.size() && StartsWith(lines[i], "\\")) ++i;  // "\ No newline at end of file"
    ++hunks;
  }
  return hunks;
}

// The name below the current directory that `raw` stands for once its first component is
// dropped; empty with `why` set when it must not be used.
std::string StripName(const std::string& raw, std::string& why) {
  if (raw.empty()) {
    why = "empty file name";
    return {};
  }
  if (raw[0] == '"') {
    why = "quoted file names are not supported";
    return {};
  }
  if (raw[0] == '/') {
    why = "absolute path refused";
    return {};
  }
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = raw.find('/', start);
    parts.push_back(raw.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string result;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (parts[k] == "..") {
      why = "'..' in the path refused";
      return {};
    }
    if (k == 0 || parts[k].empty() || parts[k] == ".") continue;
    result += (result.empty() ? "" : "/") + parts[k];
  }
  if (parts.size() < 2 || result.empty()) why = "no directory part to strip from the name";
  return why.empty() ? result : std::string();
}

void ResolveNames(tSection& s, const std::string& oldRaw, const std::string& newRaw) {
  const bool oldAbsent = oldRaw == "/dev/null", newAbsent = newRaw == "/dev/null";
  s.Name = newAbsent ? oldRaw : newRaw;
  if (oldAbsent && newAbsent) {
    s.Problem = "both names are /dev/null";
    return;
  }
  std::string why, oldName, newName;
  if (!oldAbsent) oldName = StripName(oldRaw, why);
  if (why.empty() && !newAbsent) newName = StripName(newRaw, why);
  if (!why.empty()) {
    s.Problem = why;
    return;
  }
  s.Target = newAbsent ? oldName : newName;
  s.Name = s.Target;
}

tDiff ParseDiff(const std::string& text) {
  tDiff diff;
  std::vector<std::string> lines = SplitLines(text);
  std::size_t i = 0;
  while (i < lines.size()) {
    const std::string bare = Bare(lines[i]);
    if (StartsWith(bare, "--- ") && i + 1 < lines.size() && StartsWith(lines[i + 1], "+++ ")) {
      tSection s;
      std::size_t start = i;
      ResolveNames(s, HeaderName(bare), HeaderName(Bare(lines[i + 1])));
      i += 2;
      std::string why;
      int hunks = ReadHunks(lines, i, why);
      if (hunks == 0) why = "no hunks";
      if (s.Problem.empty()) s.Problem = why;
      for (std::size_t k = start; k < i; ++k) s.Text += lines[k];
      for (const tSection& earlier : diff.Sections)
        if (s.Problem.empty() && earlier.Target == s.Target) s.Problem = "named more than once in the update file";
      diff.Sections.push_back(std::move(s));
      continue;
    }
    // Sections patchd cannot apply: skipping them would report an update it did not make.
    if (diff.Problem.empty()) {
      if (StartsWith(bare, "*** ") || StartsWith(bare, "***************"))
        diff.Problem = "context diffs are not supported: " + bare;
      else if (StartsWith(bare, "GIT binary patch") || StartsWith(bare, "Binary files "))
        diff.Problem = "binary changes are not supported: " + bare;
      else if (StartsWith(bare, "rename from ") || StartsWith(bare, "copy from "))
        diff.Problem = "renames and copies are not supported: " + bare;
    }
    ++i;
  }
  if (diff.Problem.empty() && diff.Sections.empty()) diff.Problem = "no file changes found in the update file";
  return diff;
}

// ---------------------------------------------------------------------------- the files

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

bool Below(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  return path == root || (path.compare(0, root.size(), root) == 0 && path.size() > root.size() &&
                          path[root.size()] == '/');
}

// False when a symbolic link along `target` leads out of `root` (or nowhere).
bool StaysInside(const std::string& root, const std::string& target) {
  std::string cur = root;
  std::size_t start = 0;
  while (start <= target.size()) {
    std::size_t slash = target.find('/', start);
    std::string part = target.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    start = slash == std::string::npos ? target.size() + 1 : slash + 1;
    std::string next = cur + "/" + part;
    struct stat st;
    if (::lstat(next.c_str(), &st) != 0) return true;  // the rest is created below `cur`
    if (S_ISLNK(st.st_mode)) {
      next = RealPath(next);
      if (next.empty() || !Below(next, root)) return false;
    }
    cur = next;
  }
  return true;
}

bool ReadWhole(const std::string& path, std::string& content, int& err) {
  content.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    err = errno;
    return false;
  }
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
  bool ok = !std::ferror(f);
  err = ok ? 0 : errno;
  std::fclose(f);
  return ok;
}

bool WriteWhole(const std::string& path, const std::string& content) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  return std::fclose(f) == 0 && ok;
}

// What a file was before patchd touched it, so a failed update can be undone.
struct tSnapshot {
  std::string Target;
  bool Existed = false;
  std::string Content;
  mode_t Mode = 0644;
  std::vector<std::string> NewDirs;  // directories that `patch` may create, innermost last
};

bool TakeSnapshot(const std::string& target, tSnapshot& snap) {
  snap.Target = target;
  for (std::size_t slash = target.find('/'); slash != std::string::npos; slash = target.find('/', slash + 1)) {
    std::string dir = target.substr(0, slash);
    struct stat st;
    if (::lstat(dir.c_str(), &st) != 0) snap.NewDirs.push_back(dir);
  }
  struct stat st;
  if (::lstat(target.c_str(), &st) != 0) return true;
  snap.Existed = true;
  snap.Mode = st.st_mode & 07777;
  int err;
  return ReadWhole(target, snap.Content, err);
}

// 0, or the errno of what went wrong.
int Restore(const tSnapshot& snap) {
  int err = 0;
  if (snap.Existed) {
    if (!WriteWhole(snap.Target, snap.Content) || ::chmod(snap.Target.c_str(), snap.Mode) != 0) err = errno;
  } else if (::unlink(snap.Target.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
    err = errno;
  }
  for (auto d = snap.NewDirs.rbegin(); d != snap.NewDirs.rend(); ++d) ::rmdir(d->c_str());
  return err;
}

// ---------------------------------------------------------------------------- patch

// Settings of the caller that would change what `patch` does; it runs without them.
bool SteersPatch(const char* entry) {
  static const char* const kNames[] = {"POSIXLY_CORRECT=", "PATCH_GET=", "PATCH_VERSION_CONTROL=",
                                       "VERSION_CONTROL=", "SIMPLE_BACKUP_SUFFIX="};
  for (const char* name : kNames)
    if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
  return false;
}

// Runs `patch` on one section: its exit status (0 applies, 1 does not, 2 trouble), or -1
// with `why` set when it could not be run. Its messages go to our standard error.
int RunPatch(const tSection& s, bool dryRun, std::string& why) {
  std::unique_ptr<std::FILE, decltype(&std::fclose)> input(std::tmpfile(), &std::fclose);
  if (!input || std::fwrite(s.Text.data(), 1, s.Text.size(), input.get()) != s.Text.size() ||
      std::fflush(input.get()) != 0 || ::lseek(::fileno(input.get()), 0, SEEK_SET) != 0) {
    why = std::string("cannot write a scratch file: ") + std::strerror(errno);
    return -1;
  }

  // Never prompt (--batch), never take an already applied change for a reversed one
  // (--forward), no .orig or .rej files, no checkout from version control, no fuzz: a file
  // whose context differs from the one the update was made for is refused, not guessed at.
  std::vector<std::string> args = {"patch", "--batch", "--forward", "--silent", "--no-backup-if-mismatch",
                                   "-r", "-", "--get=0", "--fuzz=0", "-p1"};
  if (dryRun) args.push_back("--dry-run");
  args.push_back("--");
  args.push_back(s.Target);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e)
    if (!SteersPatch(*e)) envp.push_back(*e);
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ::fileno(input.get()), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid;
  int rc = posix_spawnp(&pid, "patch", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    why = std::string("cannot run patch: ") + std::strerror(rc);
    return -1;
  }
  int status;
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

// ---------------------------------------------------------------------------- main

void Reason(const std::string& what) { std::fprintf(stderr, "patchd: %s\n", what.c_str()); }

int Refuse(const std::vector<std::string>& files, int exitCode = kExitRefused) {
  std::printf("%s\n", kUnable);
  for (const auto& f : files) std::printf("%s\n", f.c_str());
  std::fflush(stdout);
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    Reason("expected exactly one argument, the update file name; usage: patchd.exe UPDATEFILE");
    return Refuse({}, kExitUsage);
  }
  const std::string updateFile = argv[1];
  std::string text;
  int err = 0;
  if (!ReadWhole(updateFile, text, err)) {
    Reason("cannot read update file '" + updateFile + "': " + std::strerror(err));
    return Refuse({}, kExitUsage);
  }

  tDiff diff = ParseDiff(text);
  if (!diff.Problem.empty()) {
    Reason(updateFile + ": " + diff.Problem);
    return Refuse({});
  }

  const std::string root = RealPath(".");
  std::vector<std::string> failed;
  for (tSection& s : diff.Sections) {
    if (s.Problem.empty() && (root.empty() || !StaysInside(root, s.Target)))
      s.Problem = "a symbolic link along the path leads out of the current directory";
    if (s.Problem.empty()) {
      std::string why;
      int rc = RunPatch(s, true, why);
      if (rc != 0) s.Problem = rc < 0 ? why : "the changes do not apply";
    }
    if (!s.Problem.empty()) {
      Reason(s.Name + ": " + s.Problem);
      failed.push_back(s.Name);
    }
  }
  if (!failed.empty()) return Refuse(failed);

  // Every change applies; make them, and undo all of them should one fail after all.
  std::vector<tSnapshot> done;
  for (const tSection& s : diff.Sections) {
    done.emplace_back();
    std::string why;
    int rc = TakeSnapshot(s.Target, done.back()) ? RunPatch(s, false, why) : -1;
    if (rc == 0) continue;
    if (why.empty()) why = rc < 0 ? "cannot keep a copy of the file" : "the changes did not apply";
    Reason(s.Name + ": " + why + "; every file is put back as it was");
    for (auto d = done.rbegin(); d != done.rend(); ++d)
      if (int e = Restore(*d)) Reason(d->Target + ": could not be put back: " + std::strerror(e));
    return Refuse({s.Name});
  }
  std::printf("%s\n", kComplete);
  std::fflush(stdout);
  return kExitOk;
}
