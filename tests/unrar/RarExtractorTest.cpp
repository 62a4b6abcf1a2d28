/*
 * Tests tRarExtractor's ordinary behaviour on archives built with Make: archive and volume naming,
 * failures on open, the order of hooks, directory creation, refused and skipped entries, and
 * multi-volume and solid archives. Two subclasses record hooks. tRecordingExtractor logs mapping,
 * directory, file and done events in order. tTestingExtractor collects what Test() finds without
 * writing anything. The last part extracts the shared fixture archives and compares SHA-256 hashes
 * of every output file with recorded values, when the fixtures are present. It also compares the
 * results with the external unar tool, when that is installed.
 */
#include "unrar/RarExtractor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "testutil/TestUtil.h"
#include "unrar/ExtractTestSupport.h"
#include "unrar/Rar15TestSupport.h"
#include "tools/PackTestSupport.h"

using extracttest::Dir;
using extracttest::File;
using extracttest::Make;
using extracttest::Sealed;
using extracttest::Tree;
using testutil::ReadFile;
using testutil::tTempDir;
using testutil::WriteFile;
namespace fs = testutil::fs;

namespace {

// Records every hook in order.
class tRecordingExtractor : public tRarExtractor {
 public:
  class tRecordingNotifier : public tRarNotifier {
   public:
    // Writes go into the outer extractor's Events, so done events interleave with map, dir and
    // file events in the order they happen.
    explicit tRecordingNotifier(std::vector<std::string>& events) : Events(events) {}
    void FileDone(bool ok) override { Events.push_back(ok ? "done ok" : "done failed"); }
    std::vector<std::string>& Events;
  };
  explicit tRecordingExtractor(const std::string& arcName)
      : tRarExtractor(arcName, std::make_unique<tRecordingNotifier>(Events)) {}
  void ShowFile(const std::string& path) override { Events.push_back("file " + path); }
  std::string MapOutputName(const std::string& path) override {
    Events.push_back("map " + path);
    // Returns the path unchanged, so recording does not alter where output lands.
    return path;
  }
  void DirCreated(const std::string& path) override { Events.push_back("dir " + path); }
  void ShowProgress(uint8_t percent) override { Progress.push_back(percent); }
  std::vector<std::string> Events;
  std::vector<int> Progress;
};

}  // namespace

TEST(RarExtractor, ArchiveNamesGetTheExtensionRar) {
  tTempDir tmp;
  testutil::tChangeDir cd(tmp.Path);
  for (auto [given, opened] : std::vector<std::pair<std::string, std::string>>{
           {"PKG", "PKG.rar"}, {"pkg.dat", "pkg.rar"}, {"../pkg", "..rar"}}) {
    EXPECT_EQ(tRarExtractor(given).ArcName(), opened) << given;
  }
  Make(tmp, "PKG.rar", {File("A.TXT", "a")});
  tRarExtractor pkg("PKG");
  EXPECT_EQ(pkg.Extract(tmp / "out/", true), eOK);
  EXPECT_EQ(ReadFile(tmp / "out/A.TXT"), "a");
}

TEST(RarExtractor, OpeningFailures) {
  tTempDir tmp;
  WriteFile(tmp / "text.rar", "this is not an archive at all");
  WriteFile(tmp / "short.rar", "Rar!");
  WriteFile(tmp / "nomain.rar", std::string(rar::kMarker, rar::kMarkerSize));
  struct tCase {
    std::string name;
    UnRARCode result;
  };
  for (const auto& c : std::vector<tCase>{
           {"missing.rar", eOpen}, {"text.rar", eEmpty}, {"short.rar", eEmpty}, {"nomain.rar", eEmpty}}) {
    tRarExtractor x(tmp / c.name);
    EXPECT_EQ(x.Extract(tmp / "out/", true), c.result) << c.name;
  }
  // No opening failure may create the destination.
  EXPECT_FALSE(fs::exists(tmp.Path / "out"));
}

TEST(RarExtractor, HooksComeInOrderWithTheComposedPaths) {
  tTempDir tmp;
  std::string arc = Make(tmp, "a.rar", {Dir("docs"), File("docs\\readme.txt", "hello"), File("top.txt", "t")});
  std::string out = tmp / "x/";
  tRecordingExtractor x(arc);
  EXPECT_EQ(x.Extract(out, true), eOK);
  // Every entry is mapped before anything else happens to it. Files get a done event and
  // directories do not.
  EXPECT_EQ(x.Events, (std::vector<std::string>{"map " + out + "DOCS/", "dir " + out + "DOCS/",
                                                "map " + out + "DOCS/README.TXT", "file " + out + "DOCS/README.TXT",
                                                "done ok", "map " + out + "TOP.TXT", "file " + out + "TOP.TXT",
                                                "done ok"}));
  EXPECT_EQ(Tree(out), (std::map<std::string, std::string>{{"DOCS/", ""}, {"DOCS/README.TXT", "hello"}, {"TOP.TXT", "t"}}));
  // Two of the three entries are counted as processed and written. The directory entry adds to
  // neither.
  EXPECT_EQ(x.EntriesProcessed(), 2);
  EXPECT_EQ(x.EntriesWritten(), 2);
  EXPECT_EQ(x.EntriesInError(), 0);
  // The count may miss at most 7 bytes of the file size. Every header and every data byte after
  // that must be counted.
  EXPECT_GE(x.Notifier().BytesRead, static_cast<int32_t>(fs::file_size(arc)) - 7) << "headers and data are counted";
}

TEST(RarExtractor, DirectoriesAreMadeOnlyWithPaths) {
  tTempDir tmp;
  std::string arc = Make(tmp, "d.rar", {Dir("a\\b\\c")});
  {
    tRecordingExtractor x(arc);
    EXPECT_EQ(x.Extract(tmp / "deep/out/", true), eOK);
    EXPECT_TRUE(fs::is_directory(tmp.Path / "deep/out/A/B/C"));
    // The intermediate directories A and A/B are created silently. Only the entry's own directory
    // is reported, with its trailing slash.
    EXPECT_EQ(x.Events, (std::vector<std::string>{"map " + (tmp / "deep/out/A/B/C/"), "dir " + (tmp / "deep/out/A/B/C/")}))
        << "one report, for the directory itself";
  }
  tRecordingExtractor flat(arc);
  EXPECT_EQ(flat.Extract(tmp / "flat/", false), eOK);
  // Without paths, a directory entry creates nothing, not even the destination itself.
  EXPECT_FALSE(fs::exists(tmp.Path / "flat"));
}

TEST(RarExtractor, WithoutPathsOnlyFileNamesCount) {
  tTempDir tmp;
  std::string arc = Make(tmp, "p.rar", {File("docs/readme.txt", "r")});
  tRecordingExtractor x(arc);
  EXPECT_EQ(x.Extract(tmp / "x/", false), eOK);
  // Without paths, "docs/" is dropped and only the last component is placed in the destination.
  EXPECT_EQ(x.Events[0], "map " + (tmp / "x/README.TXT"));
  EXPECT_EQ(ReadFile(tmp / "x/README.TXT"), "r");
}

TEST(RarExtractor, AFileInANewDirectoryReportsTheLastDirectoryMade) {
  tTempDir tmp;
  std::string arc = Make(tmp, "n.rar", {File("a\\b\\f.txt", "f")});
  tRecordingExtractor x(arc);
  EXPECT_EQ(x.Extract(tmp / "out/", true), eOK);
  // Events[0] is the map event. The next event reports the deepest directory created for the file,
  // without a trailing slash.
  EXPECT_EQ(x.Events[1], "dir " + (tmp / "out/A/B"));
}

TEST(RarExtractor, UnsupportedEntriesAreSkippedAndCounted) {
  tTempDir tmp;
  tRarEntryLayout v20 = File("v20.txt", "old");
  v20.UnpackVersion = 20;
  tRarEntryLayout secret = File("secret.txt", "s");
  secret.ExtraFlags = rar::kFileEncrypted;
  tRarEntryLayout badCrc = File("bad.txt", "damaged");
  badCrc.CrcOverride = 0x12345678;
  std::string arc = Make(tmp, "u.rar", {v20, secret, badCrc, File("good.txt", "good")});
  WriteFile(tmp / "out/BAD.TXT", "the version before");
  tRecordingExtractor x(arc);
  EXPECT_EQ(x.Extract(tmp / "out/", true), eOK);
  EXPECT_EQ(Tree(tmp.Path / "out"),
            (std::map<std::string, std::string>{{"BAD.TXT", "the version before"}, {"GOOD.TXT", "good"}}))
      << "a CRC mismatch leaves the file that was there as it was";
  // Unpack version 20, encryption and the CRC mismatch each count as one error.
  EXPECT_EQ(x.EntriesInError(), 3);
  // EntriesWritten counts the damaged entry as well as GOOD.TXT, although only GOOD.TXT's content
  // ends up on disk.
  EXPECT_EQ(x.EntriesWritten(), 2);
  EXPECT_EQ(std::count(x.Events.begin(), x.Events.end(), "done failed"), 3);
}

TEST(RarExtractor, NamesThatLeaveTheDestinationAreRefused) {
  tTempDir tmp;
  std::vector<tRarEntryLayout> entries = {File("..\\escape.txt", "x"),   File("docs\\..\\..\\up.txt", "x"),
                                        File("\\abs.txt", "x"),        File("/abs2.txt", "x"),
                                        File("C:\\drive.txt", "x"),    File("c:rel.txt", "x"),
                                        Dir("..\\evildir"),            Dir("\\rootdir"),
                                        File("ok\\..x\\fine.txt", "fine")};
  std::string arc = Make(tmp, "evil.rar", entries);
  tRarExtractor x(arc);
  EXPECT_EQ(x.Extract(tmp / "a/b/", true), eOK);
  // All entries but the last are refused. "..x" is an ordinary component name, not a step up.
  EXPECT_EQ(x.EntriesInError(), 8);
  // The tree of tmp itself proves that nothing landed above a/b.
  EXPECT_EQ(Tree(tmp.Path), (std::map<std::string, std::string>{{"a/", ""},
                                                                {"a/b/", ""},
                                                                {"a/b/OK/", ""},
                                                                {"a/b/OK/..X/", ""},
                                                                {"a/b/OK/..X/FINE.TXT", "fine"},
                                                                {"evil.rar", ReadFile(arc)}}));
}

TEST(RarExtractor, DirectoryAttributeCountsOnlyOnDosHosts) {
  tTempDir tmp;
  tRarEntryLayout unixFile = File("tool", "#!/bin/sh\n");
  unixFile.HostOs = 3;
  // Host 3 is not a DOS host, so this value is read as permission bits. It must give a regular
  // file. dosDir keeps the default DOS host, where 0x10 marks a directory.
  unixFile.Attributes = 0x81B4;  // rw-rw-r--: bit 0x10 is a permission here
  tRarEntryLayout dosDir = File("dosdir", "");
  dosDir.Attributes = 0x10;
  std::string arc = Make(tmp, "h.rar", {unixFile, dosDir});
  tRarExtractor x(arc);
  EXPECT_EQ(x.Extract(tmp / "out/", true), eOK);
  EXPECT_TRUE(fs::is_regular_file(tmp.Path / "out/TOOL"));
  EXPECT_TRUE(fs::is_directory(tmp.Path / "out/DOSDIR"));
}

TEST(RarExtractor, EmptyEntriesGetTheirTimeAndReadOnlyFilesAreReplaced) {
  tTempDir tmp;
  std::string arc = Make(tmp, "z.rar", {File("empty.txt", "")});
  WriteFile(tmp / "out/EMPTY.TXT", "old content");
  // The old file is read-only for its owner. It is still replaced, since the new file is written
  // beside it and then takes its place.
  fs::permissions(tmp.Path / "out/EMPTY.TXT", fs::perms::owner_read);
  tRarExtractor x(arc);
  EXPECT_EQ(x.Extract(tmp / "out/", true), eOK);
  EXPECT_EQ(ReadFile(tmp / "out/EMPTY.TXT"), "");
  std::tm tm{};
  // The entry's stored time, built field by field. tm_isdst -1 lets mktime decide daylight saving
  // in local time, as the extractor's conversion does.
  tm.tm_year = 101, tm.tm_mon = 1, tm.tm_mday = 3, tm.tm_hour = 4, tm.tm_min = 5, tm.tm_sec = 12, tm.tm_isdst = -1;
  struct stat st;
  ASSERT_EQ(::stat((tmp / "out/EMPTY.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, std::mktime(&tm));
}

TEST(RarExtractor, LongOutputPathsAreUsedWhole) {
  tTempDir tmp;
  std::string longName = std::string(60, 'n') + "\\" + std::string(60, 'm') + ".txt";
  std::string arc = Make(tmp, "l.rar", {File(longName, "long")});
  tRarExtractor x(arc);
  EXPECT_EQ(x.Extract(tmp / "out/", true), eOK);
  EXPECT_EQ(ReadFile(tmp / ("out/" + std::string(60, 'N') + "/" + std::string(60, 'M') + ".TXT")), "long");
}

TEST(RarExtractor, AnOutputFileThatCannotBeCreatedStopsTheWalk) {
  tTempDir tmp;
  WriteFile(tmp / "out/BLOCK", "a file where a directory must go");
  std::string arc = Make(tmp, "w.rar", {File("block\\f.txt", "f"), File("later.txt", "l")});
  tRarExtractor x(arc);
  // Failing to create an output file, here because a file stands where a directory must go, stops
  // the whole walk with eWrite. Per-entry refusals just count and go on.
  EXPECT_EQ(x.Extract(tmp / "out/", true), eWrite);
  EXPECT_FALSE(fs::exists(tmp.Path / "out/LATER.TXT"));
}

TEST(RarExtractor, DamagedHeadersEndCleanly) {
  tTempDir tmp;
  tRarEntryLayout shortBlock;
  shortBlock.RawBlock = std::string("\x00\x00\x74\x00\x80", 5);  // cut inside the first 7 bytes
  tRarEntryLayout tinySize;
  tinySize.RawBlock = std::string("\x00\x00\x74\x00\x80\x05\x00", 7);  // header size below 7
  tRarEntryLayout cutFileHeader;
  cutFileHeader.RawBlock = std::string("\x00\x00\x74\x00\x80\x20\x00\x01\x00\x00", 10);
  struct tCase {
    std::string what;
    tRarEntryLayout raw;
  };
  for (const auto& c : std::vector<tCase>{{"cut block", shortBlock}, {"size 6", tinySize}, {"cut file header", cutFileHeader}}) {
    std::string arc = Make(tmp, "bad.rar", {File("first.txt", "1"), c.raw});
    tRarExtractor x(arc);
    // Each damaged block after the first entry ends the walk with eArch. FIRST.TXT, extracted
    // earlier, stays.
    EXPECT_EQ(x.Extract(tmp / "out/", true), eArch) << c.what;
    EXPECT_EQ(ReadFile(tmp / "out/FIRST.TXT"), "1") << c.what;
  }
}

TEST(RarExtractor, UnknownBlocksAreSkipped) {
  tTempDir tmp;
  tRarEntryLayout other;
  other.RawBlock = Sealed(std::string("\x00\x00\x7A\x00\x80\x0B\x00\x03\x00\x00\x00xyz", 14), 3);  // 3 data bytes
  tRarArchiveLayout layout;
  layout.Entries = {other, File("after.txt", "a")};
  layout.EndOfArchive = true;
  tRarExtractor x(Make(tmp, "o.rar", layout));
  // A block of an unknown type is skipped by its sizes, and the next entry is still found.
  EXPECT_EQ(x.Extract(tmp / "out/", true), eOK);
  EXPECT_EQ(ReadFile(tmp / "out/AFTER.TXT"), "a");
}

TEST(RarExtractor, VolumesFollowTheOldNaming) {
  struct tCase {
    std::string name, next;
  };
  for (const auto& c : std::vector<tCase>{{"pkg.rar", "pkg.r00"},
                                          {"pkg.r00", "pkg.r01"},
                                          {"PKG.R09", "PKG.R10"},
                                          {"pkg.r99", "pkg.s00"},
                                          {"pkg.z99", ""},
                                          {"pkg.txt", ""},
                                          {"dir.rar/pkg", ""}}) {
    // A RAR archive's volumes go .rar, .r00 to .r99, then .s00, with the case of the letters kept.
    // Past .z99, for other extensions and when the only dot is in a directory name, there is no
    // next name, shown as "".
    EXPECT_EQ(tRarExtractor::NextVolumeName(c.name), c.next) << c.name;
  }
}

TEST(RarExtractor, MultiVolumeArchivesExtractWhole) {
  tTempDir tmp;
  std::string big(5000, '\0');
  // A byte pattern that does not repeat every few bytes, so a misplaced volume piece changes the
  // output.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 13);
  tRarArchiveLayout layout;
  layout.Entries = {File("first.txt", "one"), File("big.bin", big), File("last.txt", "end")};
  // 1500-byte volumes split the archive over at least three files, .rar, .r00 and .r01, and the
  // existence of .r02 is checked below.
  layout.VolumeSize = 1500;
  std::string arc = Make(tmp, "multi.rar", layout);
  ASSERT_TRUE(fs::exists(tmp.Path / "multi.r02"));
  tRecordingExtractor x(arc);
  EXPECT_EQ(x.Extract(tmp / "out/", true), eOK);
  EXPECT_EQ(Tree(tmp.Path / "out"),
            (std::map<std::string, std::string>{{"FIRST.TXT", "one"}, {"BIG.BIN", big}, {"LAST.TXT", "end"}}));
  EXPECT_EQ(x.EntriesInError(), 0);
  fs::remove(tmp.Path / "multi.r01");
  int asked = 0;
  tRarExtractor broken(arc);
  broken.NextVolumeHook = [&](const std::string& name) {
    EXPECT_EQ(name, tmp / "multi.r01");
    // Returning true asks the extractor to look for the volume again. The second call returns
    // false, so the hook is called exactly twice before the run gives up with eEmpty.
    return ++asked < 2;  // one retry, then give up
  };
  EXPECT_EQ(broken.Extract(tmp / "out2/", true), eEmpty);
  EXPECT_EQ(asked, 2);
}

TEST(RarExtractor, SolidStoredArchivesExtract) {
  tTempDir tmp;
  tRarArchiveLayout layout;
  layout.Solid = true;
  tRarEntryLayout v20 = File("skip.txt", "s");
  v20.UnpackVersion = 20;
  layout.Entries = {File("a.txt", "aa"), v20, File("b.txt", "bb")};
  tRecordingExtractor x(Make(tmp, "s.rar", layout));
  EXPECT_EQ(x.Extract(tmp / "out/", true), eOK);
  EXPECT_EQ(Tree(tmp.Path / "out"), (std::map<std::string, std::string>{{"A.TXT", "aa"}, {"B.TXT", "bb"}}));
  // In a solid archive the unsupported entry is still read through but not written, and it counts
  // as one error.
  EXPECT_EQ(x.EntriesProcessed(), 3) << "a skipped entry of a solid archive is still read through";
  EXPECT_EQ(x.EntriesWritten(), 2);
  EXPECT_EQ(x.EntriesInError(), 1);
}

// Records what a test walk reports.
class tTestingExtractor : public tRarExtractor {
 public:
  using tRarExtractor::tRarExtractor;
  void EntryFound(const std::string& name, uint64_t size, bool directory) override {
    // Directories get a trailing '/' and every entry is listed with its unpacked size, including
    // entries that are refused later.
    Entries.push_back(name + (directory ? "/" : "") + " " + std::to_string(size));
  }
  void FailureFound(const tRarFailure& failure) override { Failures.push_back(failure.Text()); }
  std::vector<std::string> Entries;
  std::vector<std::string> Failures;
};

TEST(RarExtractorTestMode, ChecksEveryEntryAndWritesNothing) {
  tTempDir tmp;
  testutil::tChangeDir cd(tmp.Path);
  const std::string text = packtest::TextLike(20000, 7);
  tRarEntryLayout packed = File("doc\\text.txt", text);
  packed.Compress = true;
  tRarEntryLayout packedBad = File("bad.txt", text);
  packedBad.Compress = true;
  packedBad.CrcOverride = 1;
  tRarEntryLayout v20 = File("v20.txt", "old");
  v20.UnpackVersion = 20;
  tRarEntryLayout secret = File("secret.txt", "s");
  secret.ExtraFlags = rar::kFileEncrypted;
  std::string arc = Make(tmp, "t.rar", {Dir("doc"), packed, packedBad, v20, secret, File("..\\up.txt", "u"),
                                        Dir("\\root"), File("good.txt", "good")});
  const auto before = Tree(tmp.Path);
  tTestingExtractor x(arc);
  EXPECT_EQ(x.Test(), eOK);
  EXPECT_EQ(Tree(tmp.Path), before) << "nothing made, nothing written";
  // Names appear as the extractor would write them, upper-cased and with '/'. Refused names such
  // as "../UP.TXT" are listed too.
  EXPECT_EQ(x.Entries, (std::vector<std::string>{"DOC/ 0", "DOC/TEXT.TXT 20000", "BAD.TXT 20000", "V20.TXT 3",
                                                 "SECRET.TXT 1", "../UP.TXT 1", "/ROOT/ 0", "GOOD.TXT 4"}));
  EXPECT_EQ(x.Failures, (std::vector<std::string>{"'BAD.TXT': CRC mismatch: the data is damaged",
                                                  "'V20.TXT': unsupported unpack version 20", "'SECRET.TXT': encrypted",
                                                  "'../UP.TXT': name leaves the destination",
                                                  "'/ROOT/': name leaves the destination"}));
  EXPECT_EQ(x.EntriesInError(), 5);
  // Only entries with data to decode are processed: TEXT.TXT, BAD.TXT and GOOD.TXT. Refused and
  // unsupported entries are not.
  EXPECT_EQ(x.EntriesProcessed(), 3) << "the three good and damaged files were decoded";
  EXPECT_EQ(x.EntriesWritten(), 0);
  EXPECT_EQ(x.FirstFailure().Text(), x.Failures.front());
}

TEST(RarExtractorTestMode, WalksVolumesAndReportsABrokenWalkOnce) {
  tTempDir tmp;
  std::string big = packtest::TextLike(6000, 3);
  tRarArchiveLayout layout;
  layout.Entries = {File("first.txt", "one"), File("big.txt", big), File("last.txt", "end")};
  layout.VolumeSize = 1500;
  std::string arc = Make(tmp, "multi.rar", layout);
  {
    tTestingExtractor x(arc);
    EXPECT_EQ(x.Test(), eOK);
    EXPECT_EQ(x.Entries, (std::vector<std::string>{"FIRST.TXT 3", "BIG.TXT 6000", "LAST.TXT 3"}));
    EXPECT_EQ(x.Failures, std::vector<std::string>{});
  }
  std::string volume = ReadFile(tmp / "multi.r01");
  // Cutting 100 bytes off the middle volume breaks the walk in the middle of BIG.TXT.
  WriteFile(tmp / "multi.r01", volume.substr(0, volume.size() - 100));
  tTestingExtractor x(arc);
  EXPECT_NE(x.Test(), eOK);
  // The broken walk must be reported once, not once for each entry after it.
  ASSERT_EQ(x.Failures.size(), 1u) << testing::PrintToString(x.Failures);
  EXPECT_EQ(x.Failures[0], x.FirstFailure().Text());
  EXPECT_EQ(fs::exists(tmp.Path / "FIRST.TXT"), false);
}

// ------------------------------------------------------------------ real archives

namespace {

struct tExpected {
  std::string archive;
  UnRARCode result;
  int errors;
  // Keys are paths below the destination, with directories ending in '/'. The expected result and
  // error count are compared before the hashes.
  std::map<std::string, std::string> sha256;  // output path below the destination -> hash ("" = directory)
};

std::string FixtureDir() { return rar15test::FixtureRarDir(); }

// Lets gtest print a failing parameter by its archive name instead of a byte dump.
void PrintTo(const tExpected& c, std::ostream* os) { *os << c.archive; }

}  // namespace

class RarExtractorFixtures : public ::testing::TestWithParam<tExpected> {};

TEST_P(RarExtractorFixtures, ExtractAsRecorded) {
  // Without the shared fixtures these cases are skipped, not failed.
  if (FixtureDir().empty()) GTEST_SKIP() << "the shared RAR fixtures are not there";
  const tExpected& c = GetParam();
  tTempDir tmp;
  tRarExtractor x(FixtureDir() + "/" + c.archive);
  std::string out = tmp / "deep/out/";
  EXPECT_EQ(x.Extract(out, true), c.result) << c.archive;
  EXPECT_EQ(x.EntriesInError(), c.errors) << c.archive;
  std::map<std::string, std::string> got;
  for (const auto& [path, content] : Tree(tmp.Path / "deep/out"))
    got[path] = path.back() == '/' ? "" : rar15test::Sha256Hex(reinterpret_cast<const uint8_t*>(content.data()), content.size());
  EXPECT_EQ(got, c.sha256) << c.archive;
  // Nothing lands beside the destination.
  for (const auto& e : fs::directory_iterator(tmp.Path)) EXPECT_EQ(e.path().filename(), "deep") << c.archive;
}

INSTANTIATE_TEST_SUITE_P(
    Shared, RarExtractorFixtures,
    ::testing::Values(
        tExpected{"rar15-dirs-and-files.rar",
                  eOK,
                  0,
                  {{"EXE/", ""},
                   {"EXE/TEST.EXE", "8557928804f57ecc340b3bb38b095a3607474ec8deb0076f316fcfe02b562106"},
                   {"JPG/", ""},
                   {"JPG/TEST.JPG", "b251c7501fb0f55dd4a92feabe0a6f5733bc40a02679498155fae9b30138fc53"},
                   {"TECT.TXT", "4d581d93d369f6e1c9b295ff38d82dabd577f927dfaf0c35818c015c85e322d9"}}},
        tExpected{"rar15-audio-text.rar",
                  eOK,
                  0,
                  {{"BOATMO~1.WAV", "0aeeb3c12f01d7089ca83eb321d5a54673ba0e6011231f5bc1fa10102ea3d797"},
                   {"LICENSE.TXT", "ad43c21d4e68b2dcd345bf2dfe6f40082d1a54f8ba9e61b629ad5adcefa01ff1"}}},
        tExpected{"rar15-comments.rar",
                  eOK,
                  0,
                  {{"FILE1.TXT", "d7bca5c38fa696e969cf7335ede13e715dddc0c9dc618a1743463f3f84f145b8"},
                   {"FILE2.TXT", "42c3ccb0c4f1b28eb2fbc62d9fb14aa04befd076183284bc82c3819478da5f94"}}},
        tExpected{"rar15-encrypted-compressed.rar", eOK, 1, {}},
        tExpected{"rar15-encrypted-stored.rar", eOK, 1, {}},
        tExpected{"rar20-stored.rar", eOK, 2, {}},
        tExpected{"rar29-stored.rar", eOK, 2, {}},
        tExpected{"rar29-compressed-with-dir.rar", eOK, 2, {{"FOO/", ""}}},
        tExpected{"rar14-format.rar", eEmpty, 0, {}},
        tExpected{"rar14-split-compressed.rar", eEmpty, 0, {}},
        tExpected{"hostile-zero-header.rar", eArch, 0, {}},
        tExpected{"hostile-traversal-rar20.rar", eOK, 1, {}}),
    [](const auto& info) {
      std::string n = info.param.archive;
      for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

TEST(RarExtractorHostile, DamagedDataAndCraftedBlocksEndCleanly) {
  if (FixtureDir().empty()) GTEST_SKIP() << "the shared RAR fixtures are not there";
  tTempDir tmp;
  {
    tRarExtractor x(FixtureDir() + "/rar15-hostile-flags.rar");
    UnRARCode r = x.Extract(tmp / "flags/", true);
    // eWrite is also accepted. When the run ends eOK, LICENSE.TXT must still hash to the same
    // value as in the undamaged archive.
    EXPECT_TRUE(r == eOK || r == eWrite) << int(r);
    EXPECT_GE(x.EntriesInError(), 1) << "the damaged WAV is not passed off as good";
    if (r == eOK) {
      EXPECT_EQ(rar15test::Sha256Hex(reinterpret_cast<const uint8_t*>(ReadFile(tmp / "flags/LICENSE.TXT").data()),
                                     ReadFile(tmp / "flags/LICENSE.TXT").size()),
                "ad43c21d4e68b2dcd345bf2dfe6f40082d1a54f8ba9e61b629ad5adcefa01ff1");
    }
  }
  {
    tRarExtractor x(FixtureDir() + "/hostile-loop.rar");
    UnRARCode r = x.Extract(tmp / "loop/", true);
    // For this archive the only requirement is that it opens and the run comes to an end.
    EXPECT_NE(r, eOpen);
  }
  // Every path under tmp must lie below one of the two destinations.
  for (const auto& e : fs::recursive_directory_iterator(tmp.Path)) {
    EXPECT_EQ(e.path().string().rfind(tmp.Path.string() + "/flags", 0) == 0 ||
                  e.path().string().rfind(tmp.Path.string() + "/loop", 0) == 0,
              true)
        << e.path();
  }
}

TEST(RarExtractorSecondOpinion, AgreesWithAnIndependentExtractor) {
  if (FixtureDir().empty()) GTEST_SKIP() << "the shared RAR fixtures are not there";
  // std::system returns non-zero when the shell cannot find unar, and then the comparison is
  // skipped.
  if (std::system("command -v unar >/dev/null 2>&1") != 0) GTEST_SKIP() << "unar is not installed";
  for (const std::string archive : {"rar15-dirs-and-files.rar", "rar15-audio-text.rar"}) {
    tTempDir tmp;
    // -D keeps unar from adding a directory of its own around the output, so both trees start at
    // the same level.
    std::string cmd = "unar -q -f -D -o '" + (tmp / "theirs") + "' '" + FixtureDir() + "/" + archive + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    tRarExtractor x(FixtureDir() + "/" + archive);
    ASSERT_EQ(x.Extract(tmp / "ours/", true), eOK);
    // Their names keep the stored case; ours are upper case.
    std::map<std::string, std::string> theirs;
    for (const auto& [path, content] : Tree(tmp.Path / "theirs")) {
      std::string upper = path;
      for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
      theirs[upper] = content;
    }
    std::map<std::string, std::string> ours = Tree(tmp.Path / "ours");
    for (const auto& [path, content] : theirs) {
      // Only files are compared. ours[path] inserts an empty string for a file we did not produce,
      // which then fails the comparison.
      if (path.back() == '/') continue;
      EXPECT_EQ(ours[path] == content, true) << archive << ": " << path;
    }
  }
}
