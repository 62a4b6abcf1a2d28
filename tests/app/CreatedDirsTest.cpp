/*
 * Tests tCreatedDirs. Around records which directories came into being while its action ran.
 * Remove deletes only those recorded directories that are still empty. It can spare a given
 * directory and its parents, and it leaves the record empty afterwards.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/CreatedDirs.h"
#include "testutil/TestUtil.h"

using testutil::tTempDir;
namespace fs = testutil::fs;

TEST(CreatedDirs, AbortRemovesWhatTheWizardCreatedAndNothingElse) {
  tTempDir tmp;
  fs::create_directories(tmp / "had");
  tCreatedDirs created;
  created.Around(tmp / "had/new/deeper", [&] { fs::create_directories(tmp / "had/new/deeper"); });
  // Only directories that did not exist before are recorded, parent first; "had" is absent.
  EXPECT_EQ(created.Dirs(), (std::vector<std::string>{tmp / "had/new", tmp / "had/new/deeper"}));
  // A second choice elsewhere, then something put into the first one by the user.
  created.Around(tmp / "other", [&] { fs::create_directories(tmp / "other"); });
  testutil::WriteFile(tmp / "other/keep.txt", "x");
  // "other" is kept because it now holds a file, and "had/new" is removed together with its child.
  created.Remove();
  EXPECT_FALSE(fs::exists(tmp / "had/new")) << "created and still empty: removed";
  EXPECT_TRUE(fs::is_directory(tmp / "had")) << "existed before";
  EXPECT_TRUE(fs::exists(tmp / "other/keep.txt")) << "not empty: kept with its content";
  EXPECT_TRUE(created.Dirs().empty());
}

TEST(CreatedDirs, InstallKeepsItsOwnDirectoryAndRemovesAbandonedOnes) {
  tTempDir tmp;
  tCreatedDirs created;
  created.Around(tmp / "first/x", [&] { fs::create_directories(tmp / "first/x"); });
  created.Around(tmp / "second/y/", [&] { fs::create_directories(tmp / "second/y"); });
  // The trailing slash still matches the recorded path, so "second" and "second/y" stay while
  // "first" goes.
  created.Remove(tmp / "second/y/");
  EXPECT_FALSE(fs::exists(tmp / "first"));
  EXPECT_TRUE(fs::is_directory(tmp / "second/y")) << "the installation directory and its parents stay";
}

TEST(CreatedDirs, RecordsWhatWasCreatedBeforeAFailure) {
  tTempDir tmp;
  tCreatedDirs created;
  // The action throws after creating "a", and the record still holds it.
  EXPECT_THROW(created.Around(tmp / "a/b",
                              [&] {
                                fs::create_directories(tmp / "a");
                                throw std::runtime_error("Can't create");
                              }),
               std::runtime_error);
  EXPECT_EQ(created.Dirs(), std::vector<std::string>{tmp / "a"});
  created.Around(tmp / "a/b", [] {});
  // A path that is recorded already is not added again.
  EXPECT_EQ(created.Dirs(), std::vector<std::string>{tmp / "a"}) << "nothing new, nothing twice";
  created.Remove();
  EXPECT_FALSE(fs::exists(tmp / "a"));
}
