/*
 * Checks the progress arithmetic (bar fill, applying a step value, the count text) and then, with
 * a sample product actually installed into a scratch directory, that the steps counted before the
 * run equal the steps the run sends. tCountingNotify is plugged in as the global notice sink for
 * the run, so it must be removed again before it goes out of scope.
 */
#include <gtest/gtest.h>

#include "app/Progress.h"
#include "installtree/InstDataRoot.h"
#include "installtree/Notify.h"
#include "installtree/ReadInstDat.h"
#include "testutil/TestUtil.h"

TEST(Progress, FillAndApply) {
  struct tFill {
    int64_t current, max;
    int width, filled;
  };
  // The fill is current*width/max, truncated and held to 0..width: 9/10 of 54 is 48.6, giving 48;
  // 1/3 of 54 is 18; 12 of 10 stays at 54; -3 gives 0; a zero max counts as full.
  for (auto c : {tFill{0, 0, 54, 54}, tFill{0, 10, 54, 0}, tFill{5, 10, 54, 27}, tFill{9, 10, 54, 48},
                 tFill{10, 10, 54, 54}, tFill{12, 10, 54, 54}, tFill{50000, 100000, 54, 27},
                 tFill{1, 3, 54, 18}, tFill{-3, 10, 54, 0}})
    EXPECT_EQ(ProgressFill(c.current, c.max, c.width), c.filled)
        << "current=" << c.current << " max=" << c.max << " width=" << c.width;

  struct tApply {
    int64_t current, max;
    long v;
    int64_t result;
  };
  // A negative v advances by -v (0 with -1 gives 1, 4 with -2 gives 6); in these cases a
  // non-negative v gives v capped at max (250 gives 100).
  for (auto c : {tApply{0, 10, -1, 1}, tApply{4, 10, -2, 6}, tApply{0, 100, 40, 40}, tApply{30, 100, 250, 100},
                 tApply{30, 100, 0, 0}})
    EXPECT_EQ(ProgressApply(c.current, c.max, c.v), c.result)
        << "current=" << c.current << " max=" << c.max << " v=" << c.v;
}

TEST(Progress, CountText) {
  struct tCase {
    int64_t done, total;
    std::string text;
  };
  // The percentage is truncated (3 of 8 is 37.5, giving 37), done is held to total (9 of 8 shows
  // 8), and an empty total counts as 100 %.
  for (const auto& c : {tCase{0, 8, "0 of 8 items, 0 %"}, tCase{3, 8, "3 of 8 items, 37 %"},
                        tCase{8, 8, "8 of 8 items, 100 %"}, tCase{9, 8, "8 of 8 items, 100 %"},
                        tCase{0, 0, "0 of 0 items, 100 %"}})
    EXPECT_EQ(ProgressText(c.done, c.total), c.text) << c.done << " of " << c.total;
}

namespace {

// The archives come from the build tree; the test skips when they are absent.
const testutil::fs::path kArchives = INSTALLER_BINARY_DIR "/demo";

// Counts the run's notices.
class tCountingNotify : public tNotify {
 public:
  void Notify(const tNotice& n) override {
    // Subtracting matches ProgressApply, where a step value of -1 advances the bar by one.
    if (n.Command == cmProgressStep) Steps -= n.Value;
    if (n.Command == cmFileName) Files.push_back({});
    // A file-progress notice that comes before any file name is dropped.
    if (n.Command == cmFileProgress && !Files.empty()) Files.back().push_back(n.Value);
  }
  long Steps = 0;
  std::vector<std::vector<long>> Files;  // the percentages told for each file, in order
};

}  // namespace

// The progress box's maximum must be what the run counts off, or the bar never reaches its
// end: directory, INI and other actions send no step, unselected archives and copies do,
// and of two children with one identifier only the first runs.
TEST(Progress, StepsCountedBeforeTheRunAreTheStepsItSends) {
  if (!testutil::fs::exists(kArchives / "compiler.rar")) GTEST_SKIP() << "the sample product is not built";
  testutil::tTempDir tmp;
  testutil::tChangeDir cd(tmp.Path);
  testutil::fs::copy_file(kArchives / "compiler.rar", tmp.Path / "compiler.rar");
  testutil::fs::copy_file(kArchives / "examples.rar", tmp.Path / "examples.rar");
  testutil::WriteFile(tmp / "notes.txt", "notes\n");
  testutil::WriteFile(tmp / "install.dat", "PRODUCT=Orvane v2.1\nBASEUNX=" + tmp / "target" +
                                               "\n"
                                               "[A]@P@Compiler\n"
                                               "[AA]D@M@Directory@0@@BIN\n"
                                               "[AB]U@P@Programs@850@compiler.rar@\n"
                                               "[AC]C@P@Notes@1@notes.txt@DOC\n"
                                               "[AD]I@P@Settings@0@bin\\x.cfg@[Paths]Root\n"
                                               "[B]@U@Examples\n"
                                               "[BA]U@P@Example programs@12@examples.rar@EX\n"
                                               "[C]@P@Group without actions\n"
                                               "[CA]@P@Nested\n");
  auto root = ReadInstallDat("install.dat");
  // Sets the target base directory before the run.
  root->SetParamValue(tmp / "target");
  tCountingNotify counted;
  // The sink is global; it is cleared right after the run so that no later notice reaches this
  // local object after it is gone.
  SetNotify(&counted);
  EXPECT_NO_THROW(root->Install());
  SetNotify(nullptr);
  EXPECT_EQ(CountRunSteps(*root), counted.Steps);
  // This proves the check above is not trivial: the tree's item count differs from the run's step
  // count.
  EXPECT_NE(root->CountItems(kAllStates), counted.Steps) << "the tree's item count is not the run's";

  // Every entry, stored or compressed, tells its progress by bytes, ending with the whole file.
  ASSERT_FALSE(counted.Files.empty());
  for (const auto& file : counted.Files) {
    ASSERT_FALSE(file.empty());
    // The last value told for each file must be 100.
    EXPECT_EQ(file.back(), 100);
  }
}
