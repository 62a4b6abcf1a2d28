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
// Interruption: every new file is built first, beside its target (a hidden ".patchd.NAME.new"),
// and the targets are replaced by renaming only once all of them are built, so a kill before
// that leaves every original as it was. A file that already holds its change (a run killed
// while renaming, or an update applied before) counts as done, so the next run completes.
// For tests, PATCHD_KILL_BEFORE_RENAME=N makes the tool kill itself before its N-th rename
// (counted from 0).
//
// Update files are made with `diff -Naur old new` (or any tool writing a/ b/ prefixes): every
// file name in the diff loses its first component, as `patch -p1` would take it. patchd picks
// the file to change itself (the "+++" name; the "---" name when the file is removed), checks
// that it stays inside the current directory, and hands `patch` one file at a time with that
// name, so nothing in the diff can steer `patch` elsewhere. Names that are absolute, contain
// "..", or lead out through a symbolic link are refused. Context diffs, binary and rename
// sections are refused too, since they would be skipped while the update looked complete.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PatchdHost.h"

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
  bool Removes = false;  // the update removes the file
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
  s.Removes = newAbsent;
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

// The hidden file beside `target` in which its new content is built.
std::string BuildName(const std::string& target) {
  std::size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  return dir + ".patchd." + target.substr(slash == std::string::npos ? 0 : slash + 1) + ".new";
}

// A section's new content, built and waiting to replace its target.
struct tBuilt {
  const tSection* Section = nullptr;
  std::string Temp;                  // empty when the target is to be removed
  std::vector<std::string> NewDirs;  // directories made for a new file, innermost last
};

void Discard(const tBuilt& b) {
  if (!b.Temp.empty()) patchd::RemoveFile(b.Temp);
  for (auto d = b.NewDirs.rbegin(); d != b.NewDirs.rend(); ++d) patchd::RemoveDir(*d);
}

// ---------------------------------------------------------------------------- patch

enum tPatchRun {
  prCheck,    // would the change apply?
  prApplied,  // does the file hold the change already?
  prBuild,    // the new content to `out`
};

// Runs `patch` on one section: its exit status (0 applies, 1 does not, 2 trouble), or -1
// with `why` set when it could not be run. What it writes goes to `out` (our standard error
// when null; discarded on the question whether the change is in already). The target itself
// is never written.
int RunPatch(const tSection& s, tPatchRun run, std::string& why, std::FILE* out = nullptr) {
  std::unique_ptr<std::FILE, decltype(&std::fclose)> input(patchd::ScratchFile(), &std::fclose);
  if (!input || std::fwrite(s.Text.data(), 1, s.Text.size(), input.get()) != s.Text.size() ||
      std::fflush(input.get()) != 0 || std::fseek(input.get(), 0, SEEK_SET) != 0) {
    why = std::string("cannot write a scratch file: ") + std::strerror(errno);
    return -1;
  }

  // Never prompt (--batch), never take an already applied change for a reversed one
  // (--forward), no .orig or .rej files, no checkout from version control, no fuzz: a file
  // whose context differs from the one the update was made for is refused, not guessed at.
  std::vector<std::string> args = {"--batch", "--forward", "--silent", "--no-backup-if-mismatch",
                                   "-r", "-", "--get=0", "--fuzz=0", "-p1"};
  if (run == prApplied) args.push_back("--reverse");
  if (run != prBuild) args.push_back("--dry-run");
  if (run == prBuild) args.insert(args.end(), {"-o", "-"});
  args.push_back("--");
  args.push_back(s.Target);
  std::fflush(stdout);
  std::fflush(stderr);
  // What `patch` says on the question whether a change is in already would only confuse.
  return patchd::RunPatch(args, input.get(), run == prApplied ? nullptr : out ? out : stderr, why);
}

// Builds the new content of `s` beside its target; empty, or why not (nothing is then left).
std::string Build(const tSection& s, tBuilt& b) {
  if (s.Removes) return {};  // the check has shown that the file holds what is removed
  const std::string& target = s.Target;
  auto fail = [&](const std::string& why) {
    Discard(b);
    b.Temp.clear();
    b.NewDirs.clear();
    return why;
  };
  for (std::size_t slash = target.find('/'); slash != std::string::npos; slash = target.find('/', slash + 1)) {
    std::string dir = target.substr(0, slash);
    if (patchd::Exists(dir)) continue;
    if (!patchd::MakeDir(dir)) return fail("cannot make " + dir + ": " + std::strerror(errno));
    b.NewDirs.push_back(dir);
  }
  std::string temp = BuildName(target);
  std::FILE* f = patchd::CreateNew(temp);
  if (!f) return fail("cannot make " + temp + ": " + std::strerror(errno));
  b.Temp = temp;
  std::string why;
  int rc = RunPatch(s, prBuild, why, f);
  if (rc > 0) why = "the changes did not apply";
  if (rc == 0 && !patchd::TakePermissions(f, target))
    why = std::string("cannot set the mode: ") + std::strerror(errno), rc = -1;
  if (std::fclose(f) != 0 && rc == 0) why = std::string("cannot write: ") + std::strerror(errno), rc = -1;
  return rc == 0 ? std::string() : fail(why);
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

bool patchd::StaysInside(const std::string& root, const std::string& target) {
  std::string cur = root;
  std::size_t start = 0;
  while (start <= target.size()) {
    std::size_t slash = target.find('/', start);
    std::string part = target.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    start = slash == std::string::npos ? target.size() + 1 : slash + 1;
    std::string next = cur + kPathSep + part;
    tEntry entry = EntryAt(next);
    if (entry == tEntry::eMissing) return true;  // the rest is created below `cur`
    if (entry == tEntry::eLink) {
      next = RealPath(next);
      if (next.empty() || !Below(next, root)) return false;
    }
    cur = next;
  }
  return true;
}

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

  const std::string root = patchd::RealPath(".");
  std::vector<const tSection*> todo;
  std::vector<std::string> failed;
  for (tSection& s : diff.Sections) {
    if (s.Problem.empty() && (root.empty() || !patchd::StaysInside(root, s.Target)))
      s.Problem = "a symbolic link along the path leads out of the current directory";
    if (s.Problem.empty()) patchd::RemoveFile(BuildName(s.Target));  // left by a run that was killed
    if (s.Problem.empty()) {
      // What `patch` says is passed on only for a file that is refused.
      std::unique_ptr<std::FILE, decltype(&std::fclose)> said(patchd::ScratchFile(), &std::fclose);
      std::string why;
      int rc = RunPatch(s, prCheck, why, said.get());
      if (rc == 0) {
        todo.push_back(&s);
      } else if (rc > 0 && RunPatch(s, prApplied, why) == 0) {
        Reason(s.Name + ": holds this change already");
      } else {
        s.Problem = rc < 0 ? why : "the changes do not apply";
        if (said) {
          std::rewind(said.get());
          char buf[4096];
          for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, said.get())) > 0;) std::fwrite(buf, 1, n, stderr);
        }
      }
    }
    if (!s.Problem.empty()) {
      Reason(s.Name + ": " + s.Problem);
      failed.push_back(s.Name);
    }
  }
  if (!failed.empty()) return Refuse(failed);

  // Build every new file beside its target; the targets are not touched yet.
  std::vector<tBuilt> built;
  for (const tSection* s : todo) {
    built.emplace_back();
    tBuilt& b = built.back();
    b.Section = s;
    std::string why = Build(*s, b);
    if (why.empty()) continue;
    Reason(s->Name + ": " + why + "; nothing was changed");
    for (const tBuilt& d : built) Discard(d);
    return Refuse({s->Name});
  }

  // Everything is built: put it in place.
  const char* killAt = std::getenv("PATCHD_KILL_BEFORE_RENAME");
  for (std::size_t i = 0; i < built.size(); ++i) {
    if (killAt && std::to_string(i) == killAt) patchd::KillSelf();
    const tBuilt& b = built[i];
    const std::string& target = b.Section->Target;
    bool ok = b.Temp.empty() ? patchd::RemoveFile(target) : patchd::Replace(b.Temp, target);
    if (ok) continue;
    Reason(b.Section->Name + ": cannot be put in place: " + std::strerror(errno) +
           "; the files before it are updated, running the update again finishes it");
    std::vector<std::string> left;
    for (std::size_t k = i; k < built.size(); ++k) {
      left.push_back(built[k].Section->Name);
      Discard(built[k]);
    }
    return Refuse(left);
  }
  std::printf("%s\n", kComplete);
  std::fflush(stdout);
  return kExitOk;
}
