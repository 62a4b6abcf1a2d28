/*
 * Checks the selection tree's tri-state logic, child and item counts, KiB sums, install-type
 * walks, parameter collection and name-case conversion. Each test builds a tree from install.dat
 * text with TreeFrom, where a bracketed id one letter longer than the one before it is that node's
 * child, and the tests show that P, U, M and H mark nodes as selected, unselected, mandatory and
 * hidden. Node finds a node by its id, and Group casts the result to a group. Sizes are read with
 * SizeKiB, which counts only nodes that are on.
 */
#include <gtest/gtest.h>

#include "installtree/InstDataRoot.h"
#include "testutil/TestUtil.h"

using testutil::Node;
using testutil::TreeFrom;

namespace {

// The cast is unchecked, so the id must name a group node and not a leaf.
tInstDataParent& Group(tInstDataRoot& root, const std::string& id) {
  return *static_cast<tInstDataParent*>(Node(root, id));
}

}  // namespace

TEST(Selection, APartlySelectedGroupShowsAQuestionMarkAndTogglesWhole) {
  auto root = TreeFrom("[A]@P@Tools\n[AA]D@P@One@10@@a\n[AB]D@U@Two@20@@b\n");
  auto& a = Group(*root, "A");
  EXPECT_EQ(a.GetState(), ssPart);
  // One leaf on and one off make A ssPart; calling SetState(ssPart) then turns every child on, and
  // calling it again on the now full group turns them all off, so the argument acts as a toggle.
  a.SetState(ssPart);
  EXPECT_EQ(Node(*root, "AA")->GetState(), ssYes);
  EXPECT_EQ(Node(*root, "AB")->GetState(), ssYes);
  EXPECT_EQ(a.GetState(), ssYes);
  a.SetState(ssPart);
  EXPECT_EQ(Node(*root, "AA")->GetState(), ssNo);
  EXPECT_EQ(Node(*root, "AB")->GetState(), ssNo);
  EXPECT_EQ(a.GetState(), ssNo);
  // With every leaf off, the root sums to 0 KiB.
  EXPECT_EQ(root->SizeKiB(), 0);
}

TEST(Selection, AGroupOfOnlyMandatoryLeavesFollowsItsRawStateAndTogglesThroughThem) {
  auto root = TreeFrom("[A]@P@Core\n[AA]D@M@Lib@7@@l\n[AB]D@M@Bin@3@@b\n[B]@P@Other\n[BA]D@P@x@1@@x\n");
  auto& a = Group(*root, "A");
  // No child of A is selectable, so its state comes from its own raw state.
  EXPECT_EQ(a.CountItems(kSelectable), 0);
  EXPECT_EQ(a.GetState(), ssYes);
  Node(*root, "AA")->SetState(ssPart);  // a mandatory leaf passes the toggle to its group
  EXPECT_EQ(a.RawState(), ssNo);
  EXPECT_EQ(a.GetState(), ssNo);
  EXPECT_EQ(Node(*root, "AA")->GetState(), ssNo);
  EXPECT_EQ(a.SizeKiB(), 0);
  // Toggling the other mandatory leaf switches the group back on, and both leaves count again: 7 +
  // 3 = 10 KiB.
  Node(*root, "AB")->SetState(ssPart);
  EXPECT_EQ(a.GetState(), ssYes);
  EXPECT_EQ(a.SizeKiB(), 10);
}

TEST(Selection, MandatoryLeavesFollowTheirGroup) {
  auto root = TreeFrom("[A]@P@G\n[AA]D@P@One@10@@a\n[AB]D@U@Two@20@@b\n[AC]D@M@Core@100@@c\n");
  auto& a = Group(*root, "A");
  EXPECT_EQ(a.GetState(), ssPart);
  EXPECT_EQ(a.SizeKiB(), 110) << "a mandatory leaf counts in full while its group is partly on";
  Node(*root, "AC")->SetState(ssNo);  // ignored: the group has selectable children
  EXPECT_EQ(Node(*root, "AC")->RawState(), ssMandatory);
  // Only a change made through the group reaches the mandatory leaf, turning it off and then on
  // again with the group.
  a.SetState(ssNo);
  EXPECT_EQ(Node(*root, "AC")->GetState(), ssNo);
  EXPECT_EQ(a.SizeKiB(), 0);
  a.SetState(ssYes);
  EXPECT_EQ(Node(*root, "AC")->GetState(), ssYes);
}

TEST(Selection, HiddenGroupsAreNeverListedButAlwaysCounted) {
  auto root = TreeFrom("[A]@P@Visible\n[AA]D@P@x@1@@x\n[H]@H@Hidden\n[HA]D@H@h1@5@@h\n[HB]D@H@h2@6@@i\n");
  // The hidden group H is left out of the visible count but counted under kAllStates.
  EXPECT_EQ(root->CountChildren(kVisible), 1);
  EXPECT_EQ(root->CountChildren(kAllStates), 2);
  auto& h = Group(*root, "H");
  EXPECT_EQ(h.GetState(), ssYes);
  // The visible leaf and both hidden leaves are on: 1 + 5 + 6 = 12 KiB.
  EXPECT_EQ(root->SizeKiB(), 12);
  // Clearing the root removes only the visible leaf's 1 KiB, which leaves 5 + 6 = 11.
  root->SetState(ssNo);
  EXPECT_EQ(root->SizeKiB(), 11) << "the hidden group follows the root's own raw state";
  EXPECT_EQ(Node(*root, "AA")->GetState(), ssNo);
}

TEST(Selection, CountsAndDetailsOfLeavesAndGroups) {
  auto root = TreeFrom("[A]@P@G\n[AA]D@P@One@1@@a\n[AB]@U@Sub\n[ABA]D@U@x@1@@x\n[ABB]D@U@y@1@@y\n"
                       "[AC]D@M@m@1@@m\n[AD]D@H@h@1@@h\n");
  auto& a = Group(*root, "A");
  // A's children are AA and AB, which are selectable, AC, which is mandatory and visible but not
  // selectable, and AD, which is hidden.
  EXPECT_EQ(a.CountChildren(kSelectable), 2);
  EXPECT_EQ(a.CountChildren(kVisible), 3);
  EXPECT_EQ(a.CountChildren(kAllStates), 4);
  EXPECT_EQ(a.CountItems(kVisible), 4) << "one leaf, two in the subgroup, the mandatory leaf";
  // Of the visible items, AA is selected and AC is mandatory; the unselected ABA and ABB are not
  // tagged.
  EXPECT_EQ(a.CountTagged(kVisible), 2);
  EXPECT_EQ(root->SizeKiB(), 3) << "one selected, one mandatory, one hidden";
  EXPECT_EQ(a.GetChild(2)->Id, "AC") << "mandatory children come after the selectable ones";
  EXPECT_EQ(a.GetChild(3)->Id, "AD");
  // An index past the last child gives nullptr instead of throwing.
  EXPECT_EQ(a.GetChild(4), nullptr);
}

TEST(Selection, InstallTypesRunTheirWalks) {
  auto root = TreeFrom("[A]@U@G\n[AA]D@U@free@1@@a\n[AB]D@O@not free@1@@b\n[AC]D@M@m@1@@c\n"
                       "[H]@H@Hidden\n[HA]D@U@hidden off@1@@h\n");
  // Install type 0 turns on every leaf outside hidden subtrees, including AB, which is marked O,
  // while AC keeps its mandatory raw state.
  root->SetInstallType(0);
  EXPECT_EQ(root->GetInstallType(), 0);
  EXPECT_EQ(Node(*root, "AA")->RawState(), ssYes);
  EXPECT_EQ(Node(*root, "AB")->RawState(), ssYes);
  EXPECT_EQ(Node(*root, "AC")->RawState(), ssMandatory);
  EXPECT_EQ(Node(*root, "HA")->RawState(), ssNo) << "hidden subtrees are not walked";
  Node(*root, "AA")->SetState(ssNo);
  root->SetInstallType(2);
  EXPECT_EQ(Node(*root, "AA")->RawState(), ssYes) << "custom selection starts from what is available";
  root->SelectFree();
  EXPECT_EQ(Node(*root, "AB")->RawState(), ssNo) << "only the Free walk reads the free flag";
}

TEST(Selection, CollectParamsListsTheRootThenSelectedParameterNodes) {
  testutil::tTempDir tmp;
  // The patch node AD names p.rar, which is written into tmp; tmp is then the working directory
  // for the rest of the test.
  testutil::WriteFile(tmp / "p.rar", "x");
  testutil::tChangeDir cd(tmp.Path);
  auto root = TreeFrom("[A]@P@G\n[AA]C@P@single@1@file.txt@x@Prompt\n[AB]C@P@list@1@|l.lst@x@List prompt\n"
                       "[AC]C@U@off@1@|l.lst@x@Off\n[AD]P@P@patch@1@p.rar@x@Patch prompt@/s@a.upd\n"
                       "[AE]C@M@mandatory@1@|l.lst@x@Mandatory prompt\n");
  tParamList list;
  root->CollectParams(list);
  std::vector<std::string> prompts;
  for (auto* n : list) prompts.push_back(n->GetParamPrompt());
  // The root's own prompt comes first. AA is selected but names a single file rather than a |list,
  // and AC is unselected, so both are left out; the mandatory AE is listed.
  EXPECT_EQ(prompts, (std::vector<std::string>{"QX21 base directory (from /)", "List prompt", "Patch prompt",
                                               "Mandatory prompt"}));
}

TEST(Selection, NameCaseModes) {
  testutil::tPersonalityScope win(psWin32, "C=/tmp");
  tInstDataRoot root;
  struct tCase {
    int mode;
    std::string in, out;
  };
  // Mode 0 lowers, 1 raises and 2 capitalises the letter that starts each word, where a space,
  // underscore, colon or backslash starts a new word but a dot does not; the unknown mode 7 keeps
  // the text. Non-ASCII letters such as Ä are left as they are, and both kinds of separator stay
  // as given under Win32.
  for (const auto& c : std::vector<tCase>{{2, "MY_FILE name.TXT", "My_File Name.txt"},
                                          {0, "Dir\\Sub/ÄB", "dir\\sub/Äb"},
                                          {1, "dir\\x.txt", "DIR\\X.TXT"},
                                          {2, "c:\\qx21\\bin.os2", "C:\\Qx21\\Bin.os2"},
                                          {7, "KeEp", "KeEp"}}) {
    root.NameCase = c.mode;
    EXPECT_EQ(root.ApplyNameCase(c.in), c.out) << "mode " << c.mode << " text " << c.in;
  }
}

TEST(Selection, LinuxNameCaseLeavesTheInstallationDirectoryAsTyped) {
  testutil::tPersonalityScope linux(psLinux);
  tInstDataRoot root;
  root.BaseDir = "/home/Alice/qx21";
  struct tCase {
    int mode;
    std::string in, out;
  };
  // Under Linux the prefix equal to BaseDir keeps its case, and backslashes after it become
  // slashes. A path that only starts with the same characters, such as qx21x, is converted as a
  // whole, and so is a relative path.
  for (const auto& c : std::vector<tCase>{{0, "/home/Alice/qx21", "/home/Alice/qx21"},
                                          {0, "/home/Alice/qx21/BIN\\Tools", "/home/Alice/qx21/bin/tools"},
                                          {1, "/home/Alice/qx21/", "/home/Alice/qx21/"},
                                          {2, "/home/Alice/qx21/my docs", "/home/Alice/qx21/My Docs"},
                                          {0, "/home/Alice/qx21x/A", "/home/alice/qx21x/a"},
                                          {1, "Rel\\Path", "REL/PATH"}}) {
    root.NameCase = c.mode;
    EXPECT_EQ(root.ApplyNameCase(c.in), c.out) << "mode " << c.mode << " text " << c.in;
  }
}

TEST(Selection, SizesSumWideAndClamp) {
  // The two leaves sum to 4294967294 KiB, which does not fit in 32 bits; the result is clamped to
  // 2147483647.
  auto root = TreeFrom("[A]@P@G\n[AA]D@P@a@2147483647@@a\n[AB]D@P@b@2147483647@@b\n");
  EXPECT_EQ(root->SizeKiB(), 2147483647);
}

TEST(Selection, DeepTreesCountInLinearTime) {
  // 4000 mandatory leaves under one group: naive state evaluation would be quadratic.
  std::string big = "[A]@P@G\n[AA]D@P@sel@1@@s\n[Z]@P@Big\n";
  // Every line uses the id ZZ, so all 4000 leaves hang under Z.
  for (int i = 0; i < 4000; ++i) big += "[ZZ]D@M@m@1@@m\n";
  auto root = TreeFrom(big);
  auto& z = Group(*root, "Z");
  EXPECT_EQ(z.CountTagged(kVisible), 4000);
  // 4000 mandatory KiB plus the 1 KiB of the selected AA.
  EXPECT_EQ(root->SizeKiB(), 4001);
}

// A mandatory group's own actions are installed whatever is cleared inside it: clearing the
// examples beside the compiler must not drop the compiler, also when the tree as a whole is
// only partly on or off. Its row then shows "?". Deeper down, a mandatory group goes off
// with a parent that is off.
TEST(Selection, AMandatoryGroupKeepsItsOwnActionsWhenItsOptionalPartsAreCleared) {
  struct tCase {
    std::vector<std::string> cleared;
    std::string states;  // A AA AIA B BM BMA
    int32_t size;
  };
  // Each character of states is TagStateChar of A, AA, AIA, B, BM and BMA in that order. With
  // nothing cleared the sum is 16 + 8 + 4 + 2 + 5 + 1 = 36. Clearing BB and BMB drops 2 and 1,
  // which gives 33, and leaves B and BM showing "?" because each still has a selected part.
  const std::vector<tCase> cases = {
      {{}, "XXXXXX", 36},
      {{"AIA"}, "XX XXX", 28},
      {{"AIA", "BB"}, "?X ?XX", 26},
      {{"AIA", "BA", "BB"}, "?X  XX", 22},
      {{"BB"}, "XXX?XX", 34},
      {{"BMB"}, "XXXXXX", 35},
      {{"BB", "BMB"}, "XXX??X", 33},
      {{"BA", "BB", "BMB"}, "XXX   ", 24},
  };
  for (const auto& c : cases) {
    auto root = TreeFrom(
        "[A]@M@Compiler\n[AA]D@M@Programs@16@@bin\n[AI]@P@Examples\n[AIA]D@P@Example programs@8@@ex\n"
        "[B]@P@Runtime\n[BA]D@P@Library@4@@lib\n[BB]D@P@Sources@2@@src\n"
        "[BM]@M@Runtime core\n[BMA]D@M@Core files@5@@core\n[BMB]D@P@Core extras@1@@extra\n");
    std::string label;
    for (const auto& id : c.cleared) {
      // Each case starts from a fresh tree and clears its ids in the listed order.
      Node(*root, id)->SetState(ssNo);
      label += id + " ";
    }
    std::string states;
    for (const char* id : {"A", "AA", "AIA", "B", "BM", "BMA"}) states += TagStateChar(Node(*root, id)->GetState());
    EXPECT_EQ(states, c.states) << "cleared: " << label;
    EXPECT_EQ(root->SizeKiB(), c.size) << "cleared: " << label;
  }
}
