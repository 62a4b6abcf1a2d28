/*
 * Checks that tSafeTree opens, creates and removes entries inside its root without following
 * symbolic links or climbing out of the root, and that tNewFile replaces a name only when
 * committed. Each case builds a fresh scratch directory with an out directory beside root, plants
 * links or files in root, makes one call and compares its errno-style result with the expected
 * code. Both out and its keep.txt must stay untouched in every case.
 */
#include "platform/SafeFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "testutil/TestUtil.h"

using testutil::ReadFile;
using testutil::tTempDir;
using testutil::WriteFile;
namespace fs = testutil::fs;

namespace {

// symlink_status counts a dangling link as existing, and the error_code overload keeps a missing
// path from throwing.
bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

TEST(SafeFiles, OpenDirWalksWithoutFollowingLinks) {
  struct tCase {
    const char* What;
    std::function<void(const tTempDir&)> Plant;
    std::string Rel;
    bool Create;
    int Result;
    std::vector<std::string> Made;  // below tmp
  };
  // Each planted link points out of root, so ELOOP shows the walk refused it instead of making b
  // under out. A .. component or an embedded zero byte is rejected with EINVAL before anything is
  // made.
  const std::vector<tCase> cases = {
      {"the root itself, made with its parents", nullptr, "", true, 0, {"root"}},
      {"components made on the way", nullptr, "a/b", true, 0, {"root", "root/a", "root/a/b"}},
      {"nothing made without create", nullptr, "a", false, ENOENT, {}},
      {"a link to a directory", [](const tTempDir& t) { fs::create_symlink(t.Path / "out", t.Path / "root/a"); },
       "a/b", true, ELOOP, {}},
      {"a dangling link", [](const tTempDir& t) { fs::create_symlink(t.Path / "none", t.Path / "root/a"); }, "a",
       true, ELOOP, {}},
      {"a file in the way", [](const tTempDir& t) { WriteFile(t / "root/a", "f"); }, "a/b", true, ENOTDIR, {}},
      {"a climb", nullptr, "a/../b", true, EINVAL, {}},
      {"a zero byte", nullptr, std::string("a\0/../b", 7), true, EINVAL, {}},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.What);
    tTempDir tmp;
    fs::create_directories(tmp.Path / "out");
    if (c.Plant) {
      fs::create_directories(tmp.Path / "root");
      c.Plant(tmp);
    }
    tSafeTree tree(tmp / "root/");
    std::vector<std::string> made;
    int dir = -1;
    // The callback strips tmp's path and its separator, so a directory made at tmp/root/a is
    // recorded as root/a.
    auto report = [&](const std::string& p) { made.push_back(p.substr(tmp.Path.string().size() + 1)); };
    // OpenDir returns 0 or an errno value, and on success leaves an open directory descriptor in
    // dir.
    int rc = tree.OpenDir(c.Rel, c.Create, report, dir);
    EXPECT_EQ(rc, c.Result) << tPlatform::ErrorText(rc);
    EXPECT_EQ(made, c.Made);
    EXPECT_TRUE(fs::is_empty(tmp.Path / "out")) << "nothing made through a link";
  }
}

TEST(SafeFiles, RemoveFileNeverFollowsALink) {
  struct tCase {
    const char* What;
    std::function<void(const tTempDir&)> Plant;
    std::string Rel;
    int Result;
    std::vector<std::string> Gone;  // below tmp
  };
  // A link at the final name is removed itself; a link in a middle component gives ELOOP, and a
  // directory gives EISDIR.
  const std::vector<tCase> cases = {
      {"a file", [](const tTempDir& t) { WriteFile(t / "root/sub/f.upd", "x"); }, "sub/f.upd", 0, {"root/sub/f.upd"}},
      {"a link at the name goes, not its target",
       [](const tTempDir& t) { fs::create_symlink(t.Path / "out/keep.txt", t.Path / "root/f.upd"); }, "f.upd", 0,
       {"root/f.upd"}},
      {"a link on the way", [](const tTempDir& t) { fs::create_symlink(t.Path / "out", t.Path / "root/sub"); },
       "sub/keep.txt", ELOOP, {}},
      {"a directory", [](const tTempDir& t) { fs::create_directories(t.Path / "root/d"); }, "d", EISDIR, {}},
      {"a climb", nullptr, "../out/keep.txt", EINVAL, {}},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.What);
    tTempDir tmp;
    WriteFile(tmp / "out/keep.txt", "keep");
    fs::create_directories(tmp.Path / "root");
    if (c.Plant) c.Plant(tmp);
    tSafeTree tree(tmp / "root/");
    EXPECT_EQ(tree.RemoveFile(c.Rel), c.Result);
    EXPECT_EQ(ReadFile(tmp / "out/keep.txt"), "keep");
    for (const auto& gone : c.Gone) EXPECT_FALSE(Exists(tmp.Path / gone)) << gone;
  }
}

TEST(SafeFiles, ANewFileReplacesItsNameOnlyWhenCommitted) {
  tTempDir tmp;
  WriteFile(tmp / "out/target.txt", "outside");
  fs::create_directories(tmp.Path / "root");
  fs::create_symlink(tmp.Path / "out/target.txt", tmp.Path / "root/name.txt");
  tSafeTree tree(tmp / "root/");
  int dir = -1;
  // Opening the root itself, without creating anything, gives the descriptor the new files are
  // made in.
  ASSERT_EQ(tree.OpenDir("", false, nullptr, dir), 0);
  {
    // dropped leaves its scope without Commit, which must leave the link at name.txt as it was.
    tNewFile dropped;
    ASSERT_EQ(dropped.Create(dir, "name.txt"), 0);
    ASSERT_EQ(dropped.Write("never", 5), 0);
  }
  EXPECT_EQ(fs::read_symlink(tmp.Path / "root/name.txt"), tmp.Path / "out/target.txt") << "dropped: nothing changed";
  tNewFile kept;
  ASSERT_EQ(kept.Create(dir, "name.txt"), 0);
  ASSERT_EQ(kept.Write("inside", 6), 0);
  // Commit sets mode 0640 and modification time 1000000000, then replaces name.txt, link and all.
  ASSERT_EQ(kept.Commit(0640, std::time_t(1000000000)), 0);
  EXPECT_FALSE(fs::is_symlink(tmp.Path / "root/name.txt")) << "the link is replaced, not written through";
  EXPECT_EQ(ReadFile(tmp / "root/name.txt"), "inside");
  EXPECT_EQ(ReadFile(tmp / "out/target.txt"), "outside");
  struct stat st;
  ASSERT_EQ(::stat((tmp / "root/name.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtime, 1000000000);
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path / "root"), fs::directory_iterator()), 1)
      << "no temporary file is left";
}
