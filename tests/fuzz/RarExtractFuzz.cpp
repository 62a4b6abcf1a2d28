// libFuzzer target for the archive walk and the decoder together. Each input is cut into
// volumes at every RAR marker after its first byte (in.rar, in.r00, in.r01, ...), and the set
// is extracted inside a fresh root directory. The process enters that directory with
// chroot for each input, so whatever the extractor creates lands below it, wherever it was
// aimed: anything that appears there outside the destination fails the run. Without the
// right to chroot (not root, no user namespaces) the destination lies a few levels deep in
// the fresh directory and only that directory is watched.
//
//   scripts/fuzz-extractor [SECONDS]     (builds with clang and runs from the shared fixtures)
//
// A crash while inside the fresh root leaves its input there (the script collects it); set
// RARXFUZZ_NO_CHROOT=1 to reproduce it with a symbolized report.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "unrar/RarExtractor.h"

namespace fs = std::filesystem;

namespace {

constexpr char kMarker[] = "Rar!\x1A\x07";  // and a zero byte

struct tSandbox {
  fs::path HostPath;    // the fresh root, as the host sees it
  int RealRoot = -1;    // to leave the chroot again
  int Home = -1;        // the working directory to return to
  int Box = -1;
  bool Jailed = false;  // inputs run with the fresh directory as "/"
};

tSandbox gBox;

bool WriteId(const char* file, const std::string& text) {
  int fd = ::open(file, O_WRONLY);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  ::close(fd);
  return ok;
}

// The right to chroot: root already has it; others get it in a user namespace of their own.
void GainChroot() {
  if (::geteuid() == 0) return;
  uid_t uid = ::geteuid();
  gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return;
  WriteId("/proc/self/setgroups", "deny");
  WriteId("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
  WriteId("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
}

bool Enter() {
  if (!gBox.Jailed) return true;
  return ::fchdir(gBox.Box) == 0 && ::chroot(".") == 0 && ::chdir("/") == 0;
}

void Leave() {
  if (!gBox.Jailed) return;
  if (::fchdir(gBox.RealRoot) != 0 || ::chroot(".") != 0 || ::fchdir(gBox.Home) != 0) {
    std::fprintf(stderr, "rarxfuzz: cannot leave the fresh root\n");
    std::abort();
  }
}

// Volume file names of a set: in.rar, in.r00, in.r01, ...
std::string VolumeName(const fs::path& dir, std::size_t i) {
  if (i == 0) return (dir / "in.rar").string();
  char ext[8];
  std::snprintf(ext, sizeof ext, "r%02zu", (i - 1) % 100);
  return (dir / ("in." + std::string(ext))).string();
}

std::vector<std::string> Volumes(const uint8_t* data, size_t size) {
  const std::string all(reinterpret_cast<const char*>(data), size);
  const std::string marker(kMarker, sizeof kMarker);  // the terminating zero is the marker's last byte
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = all.find(marker, 1); at != std::string::npos && parts.size() < 8; at = all.find(marker, at + 1)) {
    parts.push_back(all.substr(start, at - start));
    start = at;
  }
  parts.push_back(all.substr(start));
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (fs::current_path() / "rarxfuzz-root.XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  gBox.HostPath = pattern;
  bool wanted = !std::getenv("RARXFUZZ_NO_CHROOT");
  if (wanted) GainChroot();
  gBox.RealRoot = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  gBox.Home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  gBox.Box = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (gBox.RealRoot < 0 || gBox.Home < 0 || gBox.Box < 0) std::abort();
  gBox.Jailed = wanted;
  if (gBox.Jailed && !Enter()) {
    gBox.Jailed = false;
    ::fchdir(gBox.Home);
  } else {
    Leave();
  }
  std::fprintf(stderr, "rarxfuzz: fresh root %s%s\n", pattern.c_str(),
               gBox.Jailed ? " (entered with chroot for every input)" : " (no chroot: only that directory is watched)");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Enter()) std::abort();
  const fs::path root = gBox.Jailed ? fs::path("/") : gBox.HostPath;
  // Outside a chroot a few levels of depth let a climbing name land where it is seen.
  const fs::path dest = gBox.Jailed ? root / "dest" : root / "a/b/c/dest";
  const std::vector<std::string> volumes = Volumes(data, size);
  std::vector<fs::path> expected = {dest};
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    std::string name = VolumeName(root, i);
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(volumes[i].data(), 1, volumes[i].size(), f);
    std::fclose(f);
    expected.push_back(name);
  }
  {
    tRarExtractor extractor(VolumeName(root, 0));
    extractor.Extract(dest.string() + "/", true);
  }
  // Nothing may appear below the fresh root but the volumes and the destination.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path& p = it->path();
    bool allowed = false;
    for (const fs::path& e : expected) {
      auto rel = p.lexically_relative(e);
      if (p == e || (!rel.empty() && *rel.begin() != "..")) allowed = true;
      auto up = e.lexically_relative(p);  // the directories leading to the destination
      if (!up.empty() && *up.begin() != "..") allowed = true;
    }
    if (!allowed) {
      std::fprintf(stderr, "written outside the destination: %s\n", p.c_str());
      std::abort();
    }
    if (!allowed || it->is_symlink()) it.disable_recursion_pending();
  }
  for (const auto& e : fs::directory_iterator(root, ec)) fs::remove_all(e.path(), ec);
  Leave();
  return 0;
}
