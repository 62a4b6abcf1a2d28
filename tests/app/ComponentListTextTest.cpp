/*
 * Checks that each row's mark, the details line and the total size text follow the selection
 * states of a small component tree, both as built and after states are set on a branch.
 */
#include "app/ComponentListText.h"

#include <gtest/gtest.h>

#include "installtree/InstDataRoot.h"
#include "testutil/TestUtil.h"

using testutil::Node;
using testutil::TreeFrom;

TEST(ComponentListText, RowsDetailsAndSizeFollowTheSelection) {
  auto root = TreeFrom("[A]@P@Tools\n[AA]D@P@One@10@@a\n[AB]D@U@Two@20@@b\n[AC]D@M@Core@100@@c\n"
                       "[B]@P@G\n[BA]D@P@x@1@@x\n[BB]@U@Sub\n[BBA]D@U@y@1@@y\n[BC]D@H@h@2@@h\n");
  struct tCase {
    std::string id, row, details;
  };
  auto check = [&](const std::vector<tCase>& cases, const std::string& size) {
    for (const auto& c : cases) {
      EXPECT_EQ(ComponentRowText(*Node(*root, c.id)), c.row) << c.id;
      EXPECT_EQ(ComponentDetailsText(*Node(*root, c.id)), c.details) << c.id;
    }
    EXPECT_EQ(ComponentSizeText(*root), size);
  };
  // At the start, 113 KiB is the sum of AA 10, AC 100, BA 1 and BC 2; AB and BBA are left out. A
  // partly chosen branch shows "[?]".
  check({{"A", "[?] Tools", "Selected item has 3 subitems of which 2 are tagged for install."},
         {"AC", "[X] Core", "Selected item has 1 subitems of which 1 are tagged for install."},
         {"BBA", "[ ] y", "Selected item has 1 subitems of which 0 are tagged for install."}},
        "Drive space required: 113 KiB");
  // Turning A off also clears AC, which leaves 1 + 2 = 3 KiB.
  Node(*root, "A")->SetState(ssNo);
  check({{"A", "[ ] Tools", "Selected item has 3 subitems of which 0 are tagged for install."},
         {"AC", "[ ] Core", "Selected item has 1 subitems of which 0 are tagged for install."}},
        "Drive space required: 3 KiB");
  // ssPart on A marks all three children, so 10 + 20 + 100 + 1 + 2 = 133 KiB.
  Node(*root, "A")->SetState(ssPart);
  check({{"A", "[X] Tools", "Selected item has 3 subitems of which 3 are tagged for install."}},
        "Drive space required: 133 KiB");
}
