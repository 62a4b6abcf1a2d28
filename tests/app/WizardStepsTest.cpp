/*
 * Checks the wizard's page arithmetic: how many pages the parameters add, which pages Next and
 * Prev skip for each installation type under the Win32 and Linux personalities, and how parameter
 * slots on the pages map onto parameter indices.
 */
#include <gtest/gtest.h>

#include "app/WizardSteps.h"

using namespace wizard;

TEST(WizardSteps, LastPageGrowsByOnePerThreeParameters) {
  struct tCase {
    int count, last;
  };
  // The last page is 6 for up to three parameters and grows by one for each further three or part
  // of three: 4 gives 7, 7 gives 8, and 0 stays at 6.
  for (auto c : {tCase{1, 6}, tCase{2, 6}, tCase{3, 6}, tCase{4, 7}, tCase{6, 7}, tCase{7, 8}, tCase{0, 6}})
    EXPECT_EQ(LastPage(c.count), c.last) << "parameters=" << c.count;
}

TEST(WizardSteps, NextAndPrevSkipPagesByTypeAndPersonality) {
  struct tCase {
    int page, type;
    bool win32;
    int next, prev;
  };
  // Under Win32, types 0 and 1 skip page 3 (2 goes to 4). Under Linux, they go from page 2
  // straight to 6, and type 2 goes 2, 3, 6. Prev retraces the same skips, and page 1 has no
  // earlier page.
  const tCase cases[] = {
      {1, 0, true, 2, 1},  {2, 0, true, 4, 1},  {2, 2, true, 3, 1},  {3, 2, true, 4, 2},
      {4, 0, true, 5, 2},  {4, 2, true, 5, 3},  {5, 1, true, 6, 4},  {6, 1, true, 7, 5},
      {2, 0, false, 6, 1}, {2, 1, false, 6, 1}, {2, 2, false, 3, 1}, {3, 2, false, 6, 2},
      {6, 0, false, 7, 2}, {6, 2, false, 7, 3}, {7, 0, false, 8, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("page=" + std::to_string(c.page) + " type=" + std::to_string(c.type) +
                 (c.win32 ? " Win32" : " Linux"));
    EXPECT_EQ(NextPage(c.page, c.type, c.win32), c.next);
    EXPECT_EQ(PrevPage(c.page, c.type, c.win32), c.prev);
  }
}

TEST(WizardSteps, ParamIndexCoversEachParameterOnce) {
  for (int count : {1, 2, 3, 4, 5, 7}) {
    std::vector<int> seen;
    // Sweeping every slot of every parameter page must yield each index exactly once, in ascending
    // order.
    for (int page = kFirstParamPage; page <= LastPage(count); ++page)
      for (int slot = 0; slot < kParamsPerPage; ++slot)
        if (int k = ParamIndex(page, slot, count); k >= 0) seen.push_back(k);
    ASSERT_EQ(int(seen.size()), count) << "parameters=" << count;
    for (int k = 0; k < count; ++k) EXPECT_EQ(seen[k], k) << "parameters=" << count;
  }
  // -1 marks a slot with no parameter: a page before the parameter pages, or a slot number beyond
  // a page's slots.
  EXPECT_EQ(ParamIndex(5, 0, 3), -1);
  EXPECT_EQ(ParamIndex(6, 3, 9), -1);
}
