// rarpack: packs files and directories into a RAR 1.5 archive for the installer.

#include <cstdio>
#include <string>
#include <vector>

#include "RarWriter.h"

namespace {

// Exit codes: 0 on success, 1 when collecting or writing fails, 2 for a bad command line (the
// usage text is printed).
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: rarpack [-m0] [-s] [-t] [-v SIZE[k|m]] [-C DIR] ARCHIVE.rar PATH...\n"
    "Packs files and directories (recursively) into a RAR 1.5 archive, compressed; a file\n"
    "that does not get smaller is stored (except in a solid archive).\n"
    "  -m0        store every file, do not compress\n"
    "  -s         make a solid archive: one compressed stream across all files\n"
    "  -t         decode every compressed file again before the archive is written\n"
    "  -v SIZE    split into volumes of at most SIZE bytes (k = KiB, m = MiB):\n"
    "             ARCHIVE.rar, ARCHIVE.r00, ARCHIVE.r01, ...\n"
    "  -C DIR     take PATHs relative to DIR and store names relative to it\n"
    "             (default: the current directory)\n"
    "  -h         show this help\n";

// Prints the message and then the full usage text to stderr, and returns kExitUsage so that main
// can return its result directly.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "rarpack: %s\n%s", message.c_str(), kUsage);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  tRarArchiveLayout layout;
  std::string baseDir;
  bool compress = true;
  std::vector<std::string> args(argv + 1, argv + argc);
  // After the loop, i is the index of the first argument that is not an option. A lone "-" has
  // size 1, so it is taken as the archive name or a path.
  std::size_t i = 0;
  // Options come first; "-v 64k" and "-v64k" both work.
  for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
    const std::string& arg = args[i];
    // "--" ends the options, so later arguments that begin with '-' are taken as paths.
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return kExitOk;
    }
    if (arg == "-s") {
      layout.Solid = true;
      continue;
    }
    if (arg == "-m0") {
      compress = false;
      continue;
    }
    if (arg == "-t") {
      layout.VerifyPacked = true;
      continue;
    }
    // This is a prefix match, so "-vfoo" gives the value "foo". If the same option is given twice,
    // the last one wins.
    if (arg.compare(0, 2, "-v") == 0 || arg.compare(0, 2, "-C") == 0) {
      std::string value = arg.substr(2);
      if (value.empty()) {
        if (i + 1 == args.size()) return UsageError(arg + " needs a value");
        value = args[++i];
      }
      if (arg[1] == 'C') {
        baseDir = value;
        continue;
      }
      auto size = ParseRarVolumeSize(value);
      if (!size) return UsageError("bad volume size '" + value + "'");
      layout.VolumeSize = *size;
      continue;
    }
    return UsageError("unknown option '" + arg + "'");
  }
  // i never exceeds args.size(), so this subtraction cannot wrap. For example, "rarpack -s a.rar"
  // leaves one argument here and is rejected.
  if (args.size() - i < 2) return UsageError("need an archive name and at least one path");
  const std::string archive = args[i++];
  const std::vector<std::string> paths(args.begin() + std::ptrdiff_t(i), args.end());

  // An earlier copy of this archive may lie inside the tree being packed.
  std::vector<std::string> exclude;
  // RarVolumeName returns an empty string past the last possible name, so this loop lists every
  // volume name the set could use, not only the ones that exist.
  for (std::size_t v = 0; !RarVolumeName(archive, v).empty(); ++v)
    exclude.push_back(RarVolumeName(archive, v));

  std::string error;
  const bool collected = CollectRarEntries(baseDir, paths, exclude, &layout.Entries, &error);
  // Compression is a per-entry flag, so -m0 has to be applied to each collected entry.
  for (tRarEntryLayout& entry : layout.Entries) entry.Compress = compress;
  // Because of short-circuiting, nothing is written when collecting fails, and error holds the
  // message from whichever step failed.
  if (!collected || !WriteRarArchive(archive, layout, &error)) {
    std::fprintf(stderr, "rarpack: %s\n", error.c_str());
    return kExitFailed;
  }
  return kExitOk;
}
