/*
 * Checks that text files are written by replacing the target rather than writing through it. A
 * symbolic link planted at the target's name is replaced by a regular file, and the file it
 * pointed to keeps its content. A writer that goes out of scope before committing leaves the old
 * file and removes its temporary. Commit fails until Finish has been called.
 */
#include "strutil/TextFile.h"

#include <gtest/gtest.h>

#include "testutil/TestUtil.h"

using testutil::ReadFile;
using testutil::tTempDir;
using testutil::WriteFile;
namespace fs = testutil::fs;

TEST(TextFile, ARecordReplacesALinkPlantedAtItsNameAndWritesNothingThroughIt) {
  tTempDir tmp;
  WriteFile(tmp / "outside/passwd", "root:x:0:0\n");
  fs::create_directories(tmp.Path / "inst");
  fs::create_symlink(tmp / "outside/passwd", tmp.Path / "inst/FileList.txt");
  std::string error;
  ASSERT_TRUE(WriteTextFile(tmp / "inst/FileList.txt", {"one", "two"}, error)) << error;
  EXPECT_FALSE(fs::is_symlink(tmp.Path / "inst/FileList.txt"));
  EXPECT_EQ(ReadFile(tmp / "inst/FileList.txt"), "one\ntwo\n");
  EXPECT_EQ(ReadFile(tmp / "outside/passwd"), "root:x:0:0\n");
}

TEST(TextFile, AnUnfinishedWriterLeavesTheOldFileAndNoTemporaryFile) {
  tTempDir tmp;
  WriteFile(tmp / "run.sh", "old\n");
  {
    tTextFileWriter w;
    ASSERT_TRUE(w.Begin(tmp / "run.sh"));
    EXPECT_TRUE(w.Add("new"));
    // Add writes to a temporary file beside the target, so run.sh still holds its old content at
    // this point.
    EXPECT_NE(w.TempPath(), tmp / "run.sh");
    EXPECT_TRUE(fs::exists(w.TempPath()));
  }
  EXPECT_EQ(ReadFile(tmp / "run.sh"), "old\n");
  // Only run.sh may remain: the temporary file was removed when the unfinished writer went out of
  // scope.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path), {}), 1);
  tTextFileWriter w;
  ASSERT_TRUE(w.Begin(tmp / "run.sh"));
  EXPECT_TRUE(w.Add("new"));
  EXPECT_FALSE(w.Commit()) << "not before it is finished";
  EXPECT_TRUE(w.Finish());
  EXPECT_TRUE(w.Commit());
  EXPECT_EQ(ReadFile(tmp / "run.sh"), "new\n");
}
