// The extractor against hostile trees and archives, interrupted runs and full disks: nothing
// outside the destination changes, a failed entry leaves what was there, and every failure
// is reported with its reason.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/SafeFiles.h"
#include "testutil/TestUtil.h"
#include "unrar/ExtractTestSupport.h"
#include "unrar/RarExtractor.h"

using extracttest::Dir;
using extracttest::File;
using extracttest::InChild;
using extracttest::Make;
using extracttest::Tree;
using testutil::ReadFile;
using testutil::tTempDir;
using testutil::WriteFile;
namespace fs = testutil::fs;

namespace {

// Names, contents, modes and times of everything below dir, links not followed.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  // Tree names mark directories with a trailing '/' and links with a trailing '@'. The mode and
  // modification time are appended to each entry's content, so a change of either also counts as a
  // change.
  std::map<std::string, std::string> all = Tree(dir);
  for (auto& [name, content] : all) {
    struct stat st;
    // Drops the one-character marker before joining with dir: "LIB@" is looked up as dir/LIB.
    // lstat then reports the link itself and not what it points to.
    std::string path = (dir / name.substr(0, name.size() - (name.back() == '/' || name.back() == '@'))).string();
    if (::lstat(path.c_str(), &st) == 0)
      content += " mode " + std::to_string(st.st_mode) + " mtime " + std::to_string(st.st_mtime);
  }
  return all;
}

// Partial files left in dir.
std::vector<std::string> Partials(const fs::path& dir) {
  std::vector<std::string> found;
  // Only the top level of dir is listed. rfind(prefix, 0) == 0 is a starts-with test on the file
  // name.
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(kPartialPrefix, 0) == 0) found.push_back(e.path().filename().string());
  return found;
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  // Keeps the permission, setuid, setgid and sticky bits and drops the file type. A path that
  // cannot be stat'ed gives 0, which no expected mode equals.
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets the creation mask for one test.
struct tUmask {
  // umask returns the previous mask, which the destructor puts back so later tests see the
  // process's usual mask.
  explicit tUmask(mode_t mask) : Old(::umask(mask)) {}
  ~tUmask() { ::umask(Old); }
  mode_t Old;
};

// A scratch directory in memory (/dev/shm) when there is one, else in the temporary directory.
struct tScratchDir {
  tScratchDir() {
    std::error_code ec;
    // Falls back to the system temporary directory when /dev/shm is missing or not writable.
    fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                          : fs::temp_directory_path();
    std::string pattern = (base / "qxtest.XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place. When it fails, Path stays empty.
    if (::mkdtemp(pattern.data())) Path = pattern;
  }
  ~tScratchDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing if removal fails.
    fs::remove_all(Path, ec);
  }
  std::string operator/(const std::string& name) const { return (Path / name).string(); }
  fs::path Path;
};

// Kills its own process once it has written `killAfter` bytes of the entry whose output
// path ends with `victim`.
class tKilledExtractor : public tRarExtractor {
 public:
  tKilledExtractor(const std::string& arc, std::string victim, int64_t killAfter)
      : tRarExtractor(arc), Victim(std::move(victim)), KillAfter(killAfter) {}
  void ShowFile(const std::string& path) override {
    // Re-evaluated for every entry, so only the entry whose output path ends with Victim is
    // counted.
    InVictim = path.size() >= Victim.size() && path.compare(path.size() - Victim.size(), Victim.size(), Victim) == 0;
  }
  int32_t WriteUnpacked(const uint8_t* buf, int32_t count) override {
    // The base class writes the piece first, so the kill comes after at least KillAfter bytes of
    // the victim have gone to disk. Written is never reset, which is fine because it only grows
    // while InVictim is set.
    int32_t r = tRarExtractor::WriteUnpacked(buf, count);
    if (InVictim && (Written += count) >= KillAfter) ::raise(SIGKILL);
    return r;
  }
  std::string Victim;
  int64_t KillAfter;
  int64_t Written = 0;
  bool InVictim = false;
};

}  // namespace

// ------------------------------------------------------------------------------ links

TEST(RarExtractorSafety, PlantedLinksAreNeverFollowed) {
  struct tCase {
    const char* What;
    tPersonality Personality;
    std::vector<std::pair<std::string, std::string>> Links;  // below dest -> target (below tmp)
    std::vector<tRarEntryLayout> Entries;
    int Errors;
    std::map<std::string, std::string> Dest;  // what dest holds afterwards
  };
  // Link targets are relative to tmp and link names are relative to dest. Errors is how many
  // entries must be refused. In Dest, a trailing '@' marks a link that must still be there,
  // untouched.
  const std::vector<tCase> cases = {
      {"a directory link", psLinux, {{"LIB", "outside"}}, {File("lib\\x.so", "evil")}, 1, {{"LIB@", ""}}},
      {"a directory entry that is a link", psLinux, {{"LIB", "outside"}}, {Dir("lib")}, 1, {{"LIB@", ""}}},
      {"a dangling directory link", psLinux, {{"GONE", "outside/nodir"}}, {File("gone\\f.txt", "evil")}, 1,
       {{"GONE@", ""}}},
      {"a link two levels down", psLinux, {{"A/B", "outside"}}, {File("a\\b\\c\\f.txt", "evil"), Dir("a\\b\\d")}, 2,
       {{"A/", ""}, {"A/B@", ""}}},
      {"a file link to a read-only file outside is replaced", psLinux, {{"CONF.TXT", "outside/victim.txt"}},
       {File("conf.txt", "new")}, 0, {{"CONF.TXT", "new"}}},
      {"a dangling file link is replaced", psLinux, {{"NEW.TXT", "outside/created.txt"}}, {File("new.txt", "new")}, 0,
       {{"NEW.TXT", "new"}}},
      {"a case-different directory link under install32", psWin32, {{"lib", "outside"}},
       {File("LIB\\x.so", "evil"), File("ok.txt", "ok")}, 1, {{"lib@", ""}, {"OK.TXT", "ok"}}},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.What);
    tTempDir tmp;
    WriteFile(tmp / "outside/victim.txt", "precious");
    ::chmod((tmp / "outside/victim.txt").c_str(), 0444);
    fs::create_directories(tmp.Path / "dest");
    for (const auto& [link, target] : c.Links) {
      fs::create_directories((tmp.Path / "dest" / link).parent_path());
      fs::create_symlink(tmp.Path / target, tmp.Path / "dest" / link);
    }
    std::string arc = Make(tmp, "a.rar", c.Entries);
    const auto outsideBefore = Snapshot(tmp.Path / "outside");
    // Under the Win32 personality the drive Z: maps to tmp. Both the archive and the destination
    // are then given as Z: paths.
    testutil::tPersonalityScope personality(c.Personality, "Z=" + tmp.Path.string());
    std::string dest = c.Personality == psWin32 ? "Z:\\dest\\" : tmp / "dest/";
    tRarExtractor x(c.Personality == psWin32 ? "Z:\\a.rar" : arc);
    // A refused entry does not fail the whole run. Extract still returns eOK, and the refusal
    // shows only in EntriesInError and FirstFailure.
    EXPECT_EQ(x.Extract(dest, true), eOK) << x.FirstFailure().Text();
    EXPECT_EQ(x.EntriesInError(), c.Errors);
    if (c.Errors) {
      EXPECT_EQ(x.FirstFailure().Reason, "a symbolic link stands in the path");
    }
    EXPECT_EQ(Snapshot(tmp.Path / "outside"), outsideBefore) << "nothing outside the destination changes";
    std::map<std::string, std::string> dest_ = Tree(tmp.Path / "dest");
    for (auto& [name, content] : dest_)
      if (name.back() == '@') content.clear();
    EXPECT_EQ(dest_, c.Dest);
  }
}

// --------------------------------------------------------------- beside, then rename

TEST(RarExtractorSafety, AnEntryInErrorLeavesTheOldFileAndNoPartialFile) {
  tTempDir tmp;
  tRarEntryLayout damaged = File("data.bin", std::string(300000, 'n'));
  // A stored CRC that does not match the data. The 300000-byte content takes several writes, so
  // the failure is found only after the new data has been written beside the old file.
  damaged.CrcOverride = 0x1234;
  std::string arc = Make(tmp, "a.rar", {damaged});
  WriteFile(tmp / "dest/DATA.BIN", "the old version");
  ::chmod((tmp / "dest/DATA.BIN").c_str(), 0640);
  tRarExtractor x(arc);
  EXPECT_EQ(x.Extract(tmp / "dest/", true), eOK);
  EXPECT_EQ(x.EntriesInError(), 1);
  EXPECT_EQ(x.FirstFailure().Text(), "'" + (tmp / "dest/DATA.BIN") + "': CRC mismatch: the data is damaged");
  EXPECT_EQ(ReadFile(tmp / "dest/DATA.BIN"), "the old version");
  // The old file's mode must survive as well as its content, so the old file was never opened for
  // writing.
  EXPECT_EQ(ModeOf(tmp / "dest/DATA.BIN"), 0640u);
  EXPECT_EQ(Partials(tmp.Path / "dest"), std::vector<std::string>{});
}

TEST(RarExtractorSafety, AKillMidEntryLeavesOldOrNewAndTheNextRunClearsUp) {
  tTempDir tmp;
  // 3 << 20 is 3 MiB and the kill comes after 1 << 20 bytes, so BIG.BIN is about one third written
  // when the process dies.
  const std::string big(3 << 20, 'N');
  std::string arc = Make(tmp, "a.rar", {File("first.txt", "new first"), File("big.bin", big), File("last.txt", "new last")});
  WriteFile(tmp / "dest/FIRST.TXT", "old first");
  WriteFile(tmp / "dest/BIG.BIN", "old big");
  WriteFile(tmp / "dest/LAST.TXT", "old last");
  // Killed after one of the three megabytes of BIG.BIN.
  std::string ended = InChild([&] {
    tKilledExtractor x(arc, "BIG.BIN", 1 << 20);
    x.Extract(tmp / "dest/", true);
    return std::string("not killed");
  });
  // The child dies on SIGKILL before returning. That leaves no destructors or cleanup to tidy the
  // destination.
  EXPECT_EQ(ended, "[killed by signal 9]");
  EXPECT_EQ(ReadFile(tmp / "dest/FIRST.TXT"), "new first") << "complete before the kill";
  EXPECT_EQ(ReadFile(tmp / "dest/BIG.BIN"), "old big") << "the file in hand stays old, whole";
  EXPECT_EQ(ReadFile(tmp / "dest/LAST.TXT"), "old last");
  // The half-written BIG.BIN survives only as a partial file beside the old one. The second run
  // finds its owner dead and removes it.
  std::vector<std::string> partial = Partials(tmp.Path / "dest");
  ASSERT_EQ(partial.size(), 1u) << "at most one partial file";

  tRarExtractor again(arc);
  EXPECT_EQ(again.Extract(tmp / "dest/", true), eOK);
  EXPECT_EQ(ReadFile(tmp / "dest/BIG.BIN"), big);
  EXPECT_EQ(ReadFile(tmp / "dest/LAST.TXT"), "new last");
  EXPECT_EQ(Partials(tmp.Path / "dest"), std::vector<std::string>{}) << "the next run removes it";
}

TEST(RarExtractorSafety, PartialFilesOfLiveProcessesAreLeftAlone) {
  tTempDir tmp;
  std::string arc = Make(tmp, "a.rar", {File("a.txt", "a")});
  // Unlike the killed child's leftover in the previous test, this partial file's owner exists. The
  // run must leave it where it is.
  std::string live = std::string(kPartialPrefix) + "1.7";  // process 1 always lives
  WriteFile(tmp / ("dest/" + live), "being written");
  tRarExtractor x(arc);
  EXPECT_EQ(x.Extract(tmp / "dest/", true), eOK);
  EXPECT_EQ(Partials(tmp.Path / "dest"), std::vector<std::string>{live});
}

TEST(RarExtractorSafety, AFullFileSystemKeepsThePreviousVersion) {
  tTempDir tmp;
  // The old BIG.BIN is 200 KiB and the new one is 600 KiB. Either limit below lets the old file be
  // written but not the new one.
  const std::string newer(600 << 10, 'N'), older(200 << 10, 'o');
  std::string arc = Make(tmp, "a.rar", {File("small.txt", "s"), File("big.bin", newer), File("after.txt", "a")});
  fs::create_directories(tmp.Path / "fs");
  // A small tmpfs of its own in a private mount namespace; where that cannot be had, a file
  // size limit stands in for the full disk.
  std::string got = InChild([&] {
    std::string how = "tmpfs";
    // Making / private before mounting keeps the tmpfs from propagating outside the child's mount
    // namespace. This path usually needs privileges, hence the fallback.
    bool mounted = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount("qxtest", (tmp / "fs").c_str(), "tmpfs", 0, "size=512k") == 0;
    if (!mounted) {
      how = "size limit";
      ::signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {300 << 10, 300 << 10};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    WriteFile(tmp / "fs/dest/BIG.BIN", older);
    tRarExtractor x(arc);
    UnRARCode result = x.Extract(tmp / "fs/dest/", true);
    return how + "|" + std::to_string(result) + "|" + x.FirstFailure().Text() + "|" +
           (ReadFile(tmp / "fs/dest/BIG.BIN") == older ? "old kept" : "old lost") + "|" +
           std::to_string(Partials(tmp.Path / "fs/dest").size()) + " partial|" +
           (fs::exists(tmp.Path / "fs/dest/AFTER.TXT") ? "went on" : "stopped");
  });
  // The expected reason depends on which limit was used, so the "how" prefix is cut off before
  // comparing. The rest requires the run to stop at BIG.BIN, keep the old file and leave no
  // partial behind.
  std::string reason = got.rfind("tmpfs", 0) == 0 ? "No space left on device" : "File too large";
  EXPECT_EQ(got.substr(got.find('|')), "|2|'" + (tmp / "fs/dest/BIG.BIN") + "': " + reason + "|old kept|0 partial|stopped");
}

// ------------------------------------------------------------------------------ modes

TEST(RarExtractorSafety, ModesFollowTheEntryNotTheFileReplaced) {
  // With a 022 mask, a mode of 0777 becomes 0755. Entries without Unix modes get 0666 minus the
  // mask, which is 0644.
  tUmask mask(022);
  struct tCase {
    const char* What;
    uint8_t Host;
    uint32_t Attributes;
    mode_t Want;
  };
  const std::vector<tCase> cases = {
      {"Unix 0755", rar::kHostUnix, 0100755, 0755},
      {"Unix 0644", rar::kHostUnix, 0100644, 0644},
      {"Unix 0777 under the mask", rar::kHostUnix, 0100777, 0755},
      {"Unix setuid dropped", rar::kHostUnix, 0104755, 0755},
      {"Unix setgid and sticky dropped", rar::kHostUnix, 0103775, 0755},
      {"Unix 0400", rar::kHostUnix, 0100400, 0400},
      {"DOS archive attribute", rar::kHostMsDos, rar::kAttrArchive, 0644},
      {"DOS read-only stays writable", rar::kHostMsDos, rar::kAttrReadOnly, 0644},
      {"Win32 host", rar::kHostWin32, rar::kAttrArchive, 0644},
  };
  // Each case also runs over an existing 06777 file. The result must not inherit that file's
  // setuid, setgid or sticky bits.
  for (bool replacing : {false, true}) {
    for (const tCase& c : cases) {
      SCOPED_TRACE(std::string(c.What) + (replacing ? ", over a setuid file" : ", new"));
      tTempDir tmp;
      tRarEntryLayout e = File("tool", "#!/bin/sh\n");
      e.HostOs = c.Host;
      e.Attributes = c.Attributes;
      std::string arc = Make(tmp, "m.rar", {e});
      if (replacing) {
        WriteFile(tmp / "dest/TOOL", "old");
        ::chmod((tmp / "dest/TOOL").c_str(), 06777);
      }
      tRarExtractor x(arc);
      EXPECT_EQ(x.Extract(tmp / "dest/", true), eOK);
      EXPECT_EQ(ModeOf(tmp / "dest/TOOL"), c.Want);
    }
  }
}

// ------------------------------------------------------------------------------ names

TEST(RarExtractorSafety, NamesWithControlCharactersOrTooLongAreRefused) {
  struct tCase {
    const char* What;
    std::string Name;
    std::string Reason;
    std::string Shown;  // the entry as the failure text names it
  };
  // 255 bytes is accepted as one path component and 256 is refused. The refused case is tested in
  // the table below.
  const std::string c255(255, 'n'), c256(256, 'n');
  const std::vector<tCase> cases = {
      {"escape", "a\x1b[2Jb.txt", "control character in the name", "A^[[2JB.TXT"},
      {"line feed", "forged\n Unp /etc/passwd", "control character in the name", "FORGED^J UNP /ETC/PASSWD"},
      {"carriage return in a directory", "dir\r\\f.txt", "control character in the name", "DIR^M/F.TXT"},
      {"zero byte", std::string("short\0.txt", 10), "control character in the name", "SHORT^@.TXT"},
      {"tab", "a\tb", "control character in the name", "A^IB"},
      {"a component of 256 bytes", "d\\" + c256, "File name too long", "D/" + std::string(256, 'N')},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.What);
    tTempDir tmp;
    std::string arc = Make(tmp, "n.rar", {File(c.Name, "x"), File("ok.txt", "ok")});
    tRarExtractor x(arc);
    EXPECT_EQ(x.Extract(tmp / "dest/", true), eOK);
    EXPECT_EQ(x.EntriesInError(), 1);
    EXPECT_EQ(x.FirstFailure().Reason, c.Reason);
    // The failure text shows the output name upper-cased, with backslashes turned into '/'.
    // Control characters appear in caret notation, so the terminal output cannot be forged: ESC
    // shows as ^[ and a zero byte as ^@.
    EXPECT_EQ(x.FirstFailure().Text(), "'" + tmp.Path.string() + "/dest/" + c.Shown + "': " + c.Reason);
    EXPECT_EQ(Tree(tmp.Path / "dest"), (std::map<std::string, std::string>{{"OK.TXT", "ok"}}));
  }
  // Long names are used whole: two that differ only after byte 255 are not merged.
  tTempDir tmp;
  // The two 257-byte names share their first 256 bytes. If they were cut to 255, they would land
  // on one file. Instead both are refused, hence two errors.
  std::string arc = Make(tmp, "l.rar", {File(c255, "255"), File(c256 + "a", "a"), File(c256 + "b", "b")});
  tRarExtractor x(arc);
  EXPECT_EQ(x.Extract(tmp / "dest/", true), eOK);
  EXPECT_EQ(x.EntriesInError(), 2);
  EXPECT_EQ(Tree(tmp.Path / "dest"), (std::map<std::string, std::string>{{std::string(255, 'N'), "255"}}));
}

// ---------------------------------------------------------------------- damaged archives

TEST(RarExtractorSafety, DamageThatHeadersRevealIsAnError) {
  struct tCase {
    const char* What;
    std::function<void(tRarArchiveLayout&)> Craft;
    std::function<void(std::string&)> Damage;  // applied to the written bytes
    UnRARCode Result;
    std::string Failure;
  };
  // The second block starts at 60: marker (7), main header (13), ONE.TXT's header (39) and byte.
  const std::vector<tCase> cases = {
      {"a block that runs past the end of the file",
       [](tRarArchiveLayout& a) { a.Entries.back().PackedSizeOverride = 1000; }, nullptr, eArch,
       "'a.rar': block at offset 60 runs past the end of the archive"},
      {"data cut short", nullptr, [](std::string& b) { b.resize(b.size() - 1); }, eArch,
       "'a.rar': block at offset 60 runs past the end of the archive"},
      {"an entry continued from a volume before, in an archive that is not a volume",
       [](tRarArchiveLayout& a) { a.Entries.back().ExtraFlags = rar::kFileContinuedFrom; }, nullptr, eArch,
       "'TWO.TXT': continued from a previous volume in an archive that is not a volume"},
      {"a changed name byte", nullptr, [](std::string& b) { b[60 + 32] ^= 0x01; }, eArch,
       "'a.rar': block header check mismatch at offset 60"},
      {"a changed main header", nullptr, [](std::string& b) { b[10] ^= rar::kMainSolid; }, eArch,
       "'a.rar': block header check mismatch at offset 7"},
      {"a changed file time", nullptr, [](std::string& b) { b[60 + 20] ^= 0x01; }, eArch,
       "'a.rar': block header check mismatch at offset 60"},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.What);
    tTempDir tmp;
    // Each case starts from the same two-entry archive. Craft changes the layout before it is
    // written, and Damage changes the written bytes.
    tRarArchiveLayout layout;
    layout.Entries = {File("one.txt", "1"), File("two.txt", "22")};
    if (c.Craft) c.Craft(layout);
    std::string arc = Make(tmp, "a.rar", layout);
    if (c.Damage) {
      std::string bytes = ReadFile(arc);
      c.Damage(bytes);
      WriteFile(arc, bytes);
    }
    tRarExtractor x(arc);
    EXPECT_EQ(x.Extract(tmp / "dest/", true), c.Result);
    // Each table string has the form 'entry': reason. The reason is the text after "': ". The
    // entry is the archive path when the quoted name is 'a.rar', and otherwise the quoted name
    // itself.
    EXPECT_EQ(x.FirstFailure().Reason, c.Failure.substr(c.Failure.find("': ") + 3));
    EXPECT_EQ(x.FirstFailure().Entry, c.Failure.rfind("'a.rar'", 0) == 0 ? arc : c.Failure.substr(1, c.Failure.find("': ") - 1));
    std::map<std::string, std::string> want;
    // Every case except the damaged main header breaks the second block, so ONE.TXT is already
    // extracted by then. A broken main header at offset 7 stops the run before any entry.
    if (c.Failure.find("offset 7") == std::string::npos) want["ONE.TXT"] = "1";  // the main header holds
    EXPECT_EQ(Tree(tmp.Path / "dest"), want);
  }
}

// Every one-byte change and every truncation of a small archive either extracts the same
// names and contents or reports an error, and never writes outside the destination. Only a
// cut exactly between two blocks cannot be told from a shorter archive: the format has no
// count of entries and RAR 1.5 archives need not end with an end block, so such a cut must
// give exactly the entries before it, each whole.
TEST(RarExtractorSafety, EveryMutationAndTruncationIsCaught) {
  // Over a thousand small extractions: in memory where the system offers it, since a disk
  // that discards freed blocks makes every deletion wait.
  tScratchDir tmp;
  tRarArchiveLayout layout;
  layout.Entries = {Dir("d"), File("d\\a.txt", "alpha\n"), File("b.bin", std::string("\x00\x01\x02\xFF", 4)),
                    File("c.txt", "gamma gamma\n")};
  layout.EndOfArchive = true;
  const std::string original = ReadFile(Make(tmp, "orig.rar", layout));
  const std::map<std::string, std::string> whole = {
      {"D/", ""}, {"D/A.TXT", "alpha\n"}, {"B.BIN", std::string("\x00\x01\x02\xFF", 4)}, {"C.TXT", "gamma gamma\n"}};

  // Block boundaries, and what the entries before each one extract to.
  std::map<std::size_t, std::map<std::string, std::string>> boundaries;
  {
    std::map<std::string, std::string> before;
    const std::vector<std::pair<std::string, std::string>> order = {
        {"D/", ""}, {"D/A.TXT", "alpha\n"}, {"B.BIN", std::string("\x00\x01\x02\xFF", 4)}, {"C.TXT", "gamma gamma\n"}};
    // The walk starts after the marker and main header. Each entry point maps to the entries that
    // end before it, so the first boundary maps to an empty tree.
    std::size_t pos = rar::kMarkerSize + rar::kMainHeaderSize;
    for (std::size_t i = 0; pos < original.size(); ++i) {
      boundaries[pos] = before;
      rar::tBlock b;
      const auto* p = reinterpret_cast<const uint8_t*>(original.data() + pos);
      ASSERT_EQ(rar::ParseBlock(p, original.size() - pos, b), rar::bfNone);
      pos += b.HeaderSize + b.DataSize;
      // The block after the four entries is the end block, added by EndOfArchive. i goes past
      // order there and adds nothing.
      if (i < order.size()) before.insert(order[i]);
    }
    // The full size is also a key, but no cut reaches it, since cuts stop one byte short.
    boundaries[original.size()] = whole;
  }

  int cases = 0, caught = 0;
  auto check = [&](const std::string& bytes, const std::string& what) {
    ++cases;
    // A fresh root for every case keeps one case's output from hiding another's mistakes.
    fs::remove_all(tmp.Path / "root");
    fs::create_directories(tmp.Path / "root/deep/dest");
    WriteFile(tmp / "root/deep/a.rar", bytes);
    tRarExtractor x(tmp / "root/deep/a.rar");
    UnRARCode r = x.Extract(tmp / "root/deep/dest/", true);
    bool reported = r != eOK || x.EntriesInError() > 0;
    std::map<std::string, std::string> got = Tree(tmp.Path / "root/deep/dest");
    auto boundary = boundaries.find(bytes.size());
    // Only a cut that ends exactly at a block boundary may extract without an error. It must then
    // give exactly the entries before that boundary.
    bool cutBetweenBlocks = bytes.size() < original.size() && boundary != boundaries.end();
    if (reported) {
      ++caught;
      EXPECT_FALSE(x.FirstFailure().Reason.empty()) << what;
    } else if (cutBetweenBlocks) {
      EXPECT_EQ(got, boundary->second) << what;
    } else {
      EXPECT_EQ(got, whole) << what << ": a change went unnoticed";
    }
    // Root holds deep/, deep/a.rar and deep/dest/ plus whatever dest holds. Any other path means
    // something was written outside dest.
    EXPECT_EQ(Tree(tmp.Path / "root").size(), got.size() + 3) << what << ": something was written beside";
    // Returning false stops both loops at the first failing case, so one regression does not
    // report hundreds of times.
    if (HasFailure()) return false;
    return true;
  };
  for (std::size_t at = 0; at < original.size(); ++at) {
    // Three XOR masks per byte: the lowest bit, the highest bit, and all bits.
    for (uint8_t change : {0x01, 0x80, 0xFF}) {
      std::string bytes = original;
      bytes[at] = char(bytes[at] ^ change);
      if (!check(bytes, "byte " + std::to_string(at) + " ^ " + std::to_string(change))) return;
    }
  }
  for (std::size_t size = 0; size < original.size(); ++size)
    if (!check(original.substr(0, size), "cut to " + std::to_string(size) + " bytes")) return;
  // Every change is caught; of the cuts only those between blocks extract without an error.
  EXPECT_EQ(cases - caught, int(boundaries.size()) - 1) << "cases that extracted without an error";
}
