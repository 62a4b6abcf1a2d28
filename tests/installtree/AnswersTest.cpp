/*
 * Tests how an answer set, tAnswers, drives an installation tree read from install.dat.
 * tAnswerApply::CheckAll checks the answers and applies the type, components, base directory,
 * drive, name case and parameters to the tree; a refusal is an eAnswerError whose text names key,
 * value and reason, and only Commit creates a missing directory. tAnswerAsk settles a question
 * from the answers, then from a person, then with a fixed safe answer. SelectionAnswers records a
 * selection as component answers, and InstallPlan lists the actions of a checked tree.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "installtree/Answers.h"
#include "installtree/InstallPlan.h"
#include "testutil/TestUtil.h"

using testutil::Node;
using testutil::ReadFile;
using testutil::tPersonalityScope;
using testutil::tScriptedAsk;
using testutil::tTempDir;
using testutil::WriteFile;
namespace fs = testutil::fs;

namespace {

// Groups with selectable, optional, mandatory and hidden parts; a list copy that asks for
// its source directory; an update that only Everything selects, far larger than any disk.
std::string ProductDat(const std::string& target) {
  // BASEUNX is the test's target, so the default base directory under Linux is Target. The tests'
  // space figures show the sizes 100, 200, 50, 10, 10, 10 and 30 are KiB, and BP's 2000000000
  // exceeds any disk.
  return "PRODUCT=Orvane v2.1\n"
         "BASEUNX=" + target + "\n"
         "BASEDIR=\\QX21\n"
         "[A]@P@Compiler\n"
         "[A1]D@P@Compiler binaries@100@@bin\n"
         "[A2]D@U@Compiler sources@200@@src\n"
         "[B]@U@Tools\n"
         "[B1]D@U@Debugger@50@@dbg\n"
         "[B2]@P@Extras\n"
         "[B21]D@P@Extra one@10@@x1\n"
         "[B22]D@O@Extra two@10@@x2\n"
         "[B23]D@M@Extra mandatory@10@@x3\n"
         "[BP]P@U@Tools update@2000000000@upd.rar@x1@Update sources@updsrc@fix.upd\n"
         "[C]@P@Documentation\n"
         "[CA]C@P@Manuals@30@|docs.lst@doc@Manual sources\n"
         "[H]@H@Hidden\n"
         "[H1]D@H@Hidden directory@0@@tmp\n";
}

// A product in a scratch directory (the current one while the test runs) and a target
// below it that does not exist yet.
class AnswersTest : public ::testing::Test {
 protected:
  // Tmp becomes current first, so install.dat and relative sources such as docsrc resolve in it;
  // docs.lst names guide.txt, which docsrc holds for CA.
  void SetUp() override {
    Cd.emplace(Tmp.Path);
    Target = Tmp / "target";
    WriteFile(Tmp / "install.dat", ProductDat(Target));
    WriteFile(Tmp / "docs.lst", ".@guide.txt\n");
    WriteFile(Tmp / "docsrc/guide.txt", "guide\n");
    WriteFile(Tmp / "upd.rar", "");
    WriteFile(Tmp / "upd.TXT", ".@fix.c\n");
    WriteFile(Tmp / "updsrc/fix.c", "fix\n");
    Read();
  }
  // Frees the tree, then returns to the previous directory; Tmp, declared first, is destroyed
  // after both.
  void TearDown() override {
    Root.reset();
    Cd.reset();
  }
  // Each case starts from the tree as the file describes it, not as an earlier Check left it.
  void Read() {
    Root.reset();
    Root = ReadInstallDat("install.dat");
  }
  // The answer refused by the whole routine, as an answer file shows it; "<ok>" when none.
  std::string Check(tAsk* person = nullptr) {
    tAnswerApply apply(*Root, Answers, person);
    try {
      // MustCreate is updated only when nothing is refused, and says whether the base directory
      // still has to be made.
      apply.CheckAll();
    } catch (const eAnswerError& e) {
      return e.Text();
    }
    MustCreate = apply.MustCreate();
    return "<ok>";
  }
  // In these tests X marks a selected part and a space one left out.
  std::string StateOf(const std::string& id) { return std::string(1, TagStateChar(Node(*Root, id)->GetState())); }

  tTempDir Tmp;
  std::optional<testutil::tChangeDir> Cd;
  std::string Target;
  std::unique_ptr<tInstDataRoot> Root;
  tAnswers Answers;
  bool MustCreate = false;
};

}  // namespace

TEST_F(AnswersTest, TypeAndComponentsMakeTheSelection) {
  struct tCase {
    std::optional<int> type;
    std::vector<tComponentAnswer> components;
    std::string states;  // A1 A2 B1 B21 B22 B23 CA BP
  };
  // Columns follow A1 A2 B1 B21 B22 B23 CA BP. Only type 0 selects BP, and type 2 takes component
  // answers. B=no clears B23 too, since a mandatory part goes with its group; B=yes with B1=no
  // selects the rest of B, BP included.
  std::vector<tCase> cases = {
      {std::nullopt, {}, "XXXXXXX "},  // as the wizard starts: what is available
      {0, {}, "XXXXXXXX"},
      {1, {}, "XXXXXXX "},
      {2, {}, "XXXXXXX "},
      {2, {{"A2", false}, {"CA", false}, {"BP", true}, {"B22", false}}, "X XX X X"},
      {2, {{"B", false}}, "XX    X "},  // a group: everything in it that can be chosen
      {2, {{"B", true}, {"B1", false}}, "XX XXXXX"},
  };
  for (const auto& c : cases) {
    Read();
    Answers = {};
    Answers.InstallType = c.type;
    Answers.Components = c.components;
    Answers.BaseDir = Target;
    Answers.AllowLowSpace = true;  // the update is larger than any disk
    // Parameters of components that are off are not asked for.
    if (c.states[6] == 'X') Answers.SetParam("CA", "docsrc");
    std::string label = "type " + (c.type ? std::to_string(*c.type) : "unset") + ", " +
                        std::to_string(c.components.size()) + " component answers";
    EXPECT_EQ(Check(), "<ok>") << label;
    std::string states;
    for (const char* id : {"A1", "A2", "B1", "B21", "B22", "B23", "CA", "BP"}) states += StateOf(id);
    EXPECT_EQ(states, c.states) << label;
  }
}

TEST_F(AnswersTest, RefusedAnswersNameKeyValueAndReason) {
  fs::create_directories(Target);
  struct tCase {
    std::string what;
    std::function<void(tAnswers&)> set;
    std::string text;
  };
  // Target exists, so a case that leaves UseExisting unset stops at BaseDir, which defaults to
  // Target; the parameter cases set UseExisting=yes to get past it. Type, component, drive and
  // name case answers are refused before the base directory is looked at.
  std::vector<tCase> cases = {
      {"bad type", [](tAnswers& a) { a.InstallType = 7; }, "Type=7: must be everything, free or custom"},
      {"components without custom", [](tAnswers& a) { a.Components = {{"A2", true}}; },
       "[Components] A2=yes: components are chosen only with Type=custom"},
      {"unknown component", [](tAnswers& a) { a.InstallType = 2, a.Components = {{"Z9", true}}; },
       "[Components] Z9=yes: unknown component id"},
      {"hidden component", [](tAnswers& a) { a.InstallType = 2, a.Components = {{"H1", false}}; },
       "[Components] H1=no: not a component one can choose (it is always installed)"},
      {"mandatory leaf", [](tAnswers& a) { a.InstallType = 2, a.Components = {{"B23", false}}; },
       "[Components] B23=no: installed with its group; it cannot be chosen on its own"},
      {"drive under Linux", [](tAnswers& a) { a.Drive = 'C'; }, "Drive=C: only install32 installs to a drive"},
      {"name case under Linux", [](tAnswers& a) { a.NameCase = 2; },
       "NameCase=mixed: only install32 chooses the case of names"},
      {"forbidden character", [](tAnswers& a) { a.BaseDir = "/opt/a;b"; }, "BaseDir=/opt/a;b: invalid directory name"},
      {"drive letter", [](tAnswers& a) { a.BaseDir = "c:/opt"; },
       "BaseDir=c:/opt: no driveletter allowed in base directory"},
      {"existing directory", [](tAnswers&) {}, "BaseDir=" + Target + ": directory exists; set UseExisting=yes to install into it"},
      {"existing directory refused", [](tAnswers& a) { a.UseExisting = false; },
       "BaseDir=" + Target + ": directory exists; set UseExisting=yes to install into it"},
      {"missing directory not to be created", [this](tAnswers& a) { a.BaseDir = Target + "/new", a.CreateDir = false; },
       "BaseDir=" + Target + "/new: directory does not exist; set CreateDir=yes to create it"},
      {"source directory missing", [](tAnswers& a) { a.UseExisting = true, a.SetParam("CA", "/no/such/dir"); },
       "[Parameters] CA=/no/such/dir: Directory '/no/such/dir' does not exist."},
      {"source directory not answered", [](tAnswers& a) { a.UseExisting = true; },
       "[Parameters] CA=: You must enter a source path."},
      {"source lacks a file", [this](tAnswers& a) { a.UseExisting = true, a.SetParam("CA", Tmp / "target"); },
       "[Parameters] CA=" + Target + ": File '" + Target + "/guide.txt' does not exist."},
      {"parameter of a component that is off",
       [](tAnswers& a) { a.UseExisting = true, a.InstallType = 2, a.Components = {{"CA", false}}, a.SetParam("CA", "docsrc"); },
       "[Parameters] CA=docsrc: nothing asks for this value with the chosen components"},
      {"unknown parameter", [](tAnswers& a) { a.UseExisting = true, a.SetParam("Q7", "x"); },
       "[Parameters] Q7=x: unknown parameter id"},
  };
  for (const auto& c : cases) {
    Read();
    Answers = {};
    c.set(Answers);
    EXPECT_EQ(Check(), c.text) << c.what;
  }
  // The CreateDir=no case must leave Target/new absent.
  EXPECT_FALSE(fs::exists(Target + "/new")) << "a check never creates the directory";
}

TEST_F(AnswersTest, TooLittleSpaceUnderLinux) {
  Answers.InstallType = 0;  // the update, larger than any disk
  Answers.SetParam("CA", "docsrc");
  // Type 0 adds BP's 2000000000 KiB to the other parts' 410: 2000000410 / 1024 = 1953125.4, shown
  // as 1953126, so the MiB figure is rounded up.
  const std::string figures = "not enough free space: 1953126 MiB required, ";
  // Unattended, the missing Target is taken as one to create, so the check reaches the space test
  // and refuses there.
  std::string refused = Check();
  EXPECT_EQ(refused.rfind("BaseDir=" + Target + ": " + figures, 0), 0u) << refused;
  EXPECT_THAT(refused, ::testing::EndsWith(" MiB available; set AllowLowSpace=yes to install anyway"));
  EXPECT_FALSE(fs::exists(Target));

  tScriptedAsk person({anYes, anNo});  // create the directory, but not on a full disk
  Read();
  refused = Check(&person);
  // The first question, whether to create the missing Target, got Yes; the second, about space,
  // got No.
  ASSERT_EQ(person.Asked.size(), 2u);
  EXPECT_EQ(person.Asked[1].rfind("Not enough free space: 1953126 MiB required, ", 0), 0u) << person.Asked[1];
  EXPECT_THAT(person.Asked[1], ::testing::EndsWith(" MiB available. Install anyway?"));
  // After a person's No the refusal has no AllowLowSpace hint, which is meant for answer files.
  EXPECT_THAT(refused, ::testing::EndsWith(" MiB available.")) << "a person's No: the figures alone";

  Read();
  // Read() rebuilt the tree, but Answers still holds type 0 and the CA parameter, so only the
  // allowance changes.
  Answers.AllowLowSpace = true;
  EXPECT_EQ(Check(), "<ok>");
}

TEST_F(AnswersTest, NothingIsWrittenBeforeCommit) {
  Answers.BaseDir = Target + "/deep/er";
  Answers.SetParam("CA", "docsrc");
  tScriptedAsk nobody;  // no question may reach a person
  // CreateDir is unanswered and no person is passed, yet the check passes: unattended, the create
  // question gets its safe answer Yes, as the question table below shows.
  EXPECT_EQ(Check(), "<ok>");
  EXPECT_TRUE(MustCreate);
  EXPECT_FALSE(fs::exists(Target)) << "the missing directory is created only by Commit";
  EXPECT_TRUE(nobody.Asked.empty());

  // A second apply without a person; Commit makes the nested deep/er directories and then clears
  // MustCreate.
  tAnswerApply apply(*Root, Answers);
  apply.CheckAll();
  apply.Commit();
  EXPECT_TRUE(fs::is_directory(Target + "/deep/er"));
  EXPECT_FALSE(apply.MustCreate());
}

TEST_F(AnswersTest, CommitReportsADirectoryThatCannotBeMade) {
  // A plain file at Target makes Target/sub impossible; CheckAll still passes, so the refusal
  // comes from Commit.
  WriteFile(Target, "a file where the directory should go");
  Answers.BaseDir = Target + "/sub";
  Answers.SetParam("CA", "docsrc");
  tAnswerApply apply(*Root, Answers);
  apply.CheckAll();
  try {
    apply.Commit();
    FAIL() << "a directory below a file was made";
  } catch (const eAnswerError& e) {
    EXPECT_EQ(e.Text(), "BaseDir=" + Target + "/sub: Can't create " + Target + "/sub");
  }
}

TEST_F(AnswersTest, QuestionsComeFromTheAnswersThenAPersonThenTheSafeAnswer) {
  struct tCase {
    tQuestion question;
    std::optional<bool> answered;
    bool person;
    tAnswer expected;
    bool kept;  // the answers hold a Yes afterwards
  };
  // Rows: question, preset answer, person present (who would say Yes), expected answer, Yes stored
  // afterwards. A preset answer wins, even No over a person's Yes. With none, a person decides,
  // and Yes is stored for UseExisting but not for Overwrite. Unattended, the safe answer is No,
  // except Yes for CreateDir and Cancel for qnOther.
  std::vector<tCase> cases = {
      {qnUseExisting, std::nullopt, false, anNo, false},   {qnCreateDir, std::nullopt, false, anYes, false},
      {qnLowSpace, std::nullopt, false, anNo, false},      {qnOverwrite, std::nullopt, false, anNo, false},
      {qnUseExisting, true, false, anYes, true},           {qnOverwrite, true, true, anYes, true},
      {qnCreateDir, false, true, anNo, false},             {qnUseExisting, std::nullopt, true, anYes, true},
      {qnOverwrite, std::nullopt, true, anYes, false},     {qnOther, std::nullopt, false, anCancel, false},
      {qnOther, std::nullopt, true, anYes, false},
  };
  for (const auto& c : cases) {
    tAnswers answers;
    // qnOther has no slot of its own; slot then points at Overwrite, which is neither set nor
    // checked for it.
    std::optional<bool>* slot = c.question == qnUseExisting ? &answers.UseExisting
                                : c.question == qnCreateDir  ? &answers.CreateDir
                                : c.question == qnLowSpace   ? &answers.AllowLowSpace
                                                             : &answers.Overwrite;
    if (c.question != qnOther) *slot = c.answered;
    tScriptedAsk person({anYes});
    SetAsk(nullptr);
    tAnswerAsk ask(answers, c.person ? &person : nullptr);
    std::string label = "question " + std::to_string(c.question) + (c.person ? " with a person" : " unattended");
    EXPECT_EQ(ask.AskAbout(c.question, "?", abYesNo), c.expected) << label;
    // A person counts as asked only when present and no preset answer exists, since !c.answered
    // holds only for an unset optional.
    EXPECT_EQ(ask.PersonAnswered, c.person && !c.answered) << label;
    if (c.question != qnOther) {
      EXPECT_EQ(slot->value_or(false), c.kept) << label;
    }
  }
}

TEST_F(AnswersTest, APersonsNoKeepsTheWizardsMessage) {
  fs::create_directories(Target);
  tScriptedAsk person({anNo});
  try {
    // With no answers, the base directory is the existing Target and UseExisting is unanswered, so
    // the person is asked and says No.
    tAnswerApply apply(*Root, Answers, &person);
    apply.ApplyType();
    apply.ApplyBaseDir();
    FAIL() << "No was taken for Yes";
  } catch (const eAnswerError& e) {
    EXPECT_EQ(e.what(), std::string("Please enter a different directory."));
    EXPECT_EQ(e.HelpContext, 1);
  }
  EXPECT_EQ(person.Asked, std::vector<std::string>{"Directory " + Target + " exists.\rUse it?"});
}

TEST_F(AnswersTest, Win32DriveNameCaseAndSpace) {
  fs::create_directories(Tmp.Path / "c");
  // Drive C maps to Tmp/c and D to Tmp; these two letters are the drives the refusal below lists
  // as CD.
  tPersonalityScope win(psWin32, "C=" + (Tmp / "c") + ";D=" + Tmp.Path.string());
  struct tCase {
    std::string what;
    std::function<void(tAnswers&)> set;
    std::string text;
  };
  std::vector<tCase> cases = {
      {"the default drive and case", [](tAnswers&) {}, "<ok>"},
      {"another drive, mixed case", [](tAnswers& a) { a.Drive = 'D', a.NameCase = 2; }, "<ok>"},
      {"a drive that is not there", [](tAnswers& a) { a.Drive = 'Q'; }, "Drive=Q: not a drive to install to (one of CD)"},
      {"a bad name case", [](tAnswers& a) { a.NameCase = 5; }, "NameCase=5: must be lower, upper or mixed"},
      {"too little space", [](tAnswers& a) { a.InstallType = 0; },
       "Drive=C: the drive does not have enough free space for the selected components; set AllowLowSpace=yes to "
       "install anyway"},
      {"too little space, allowed", [](tAnswers& a) { a.InstallType = 0, a.AllowLowSpace = true; }, "<ok>"},
      {"a drive letter in the base directory", [](tAnswers& a) { a.BaseDir = "C:\\QX21"; },
       "BaseDir=C:\\QX21: no driveletter allowed in base directory"},
  };
  for (const auto& c : cases) {
    Read();
    Answers = {};
    Answers.SetParam("CA", "docsrc");
    c.set(Answers);
    EXPECT_EQ(Check(), c.text) << c.what;
    if (c.text == "<ok>") {
      // On success the tree holds the chosen drive, C when none is answered, and name case 0 by
      // default; the target directory is that drive before BASEDIR's \QX21.
      EXPECT_EQ(Root->Drive, Answers.Drive.value_or('C')) << c.what;
      EXPECT_EQ(Root->NameCase, Answers.NameCase.value_or(0)) << c.what;
      EXPECT_EQ(Root->GetTargetDir(), std::string(1, Root->Drive) + ":\\QX21") << c.what;
    }
  }
}

TEST_F(AnswersTest, RecordedSelectionReproducesEveryState) {
  // The four parts set to ssPart record as =no below.
  Root->SetInstallType(2);
  for (const char* id : {"A2", "B22", "CA", "B21"}) Node(*Root, id)->SetState(ssPart);
  std::vector<tComponentAnswer> recorded = SelectionAnswers(*Root);
  std::vector<std::string> ids;
  for (const auto& c : recorded) ids.push_back(c.Id + (c.On ? "=yes" : "=no"));
  EXPECT_EQ(ids, (std::vector<std::string>{"A1=yes", "A2=no", "B1=yes", "B21=no", "B22=no", "BP=no", "CA=no"}))
      << "selectable parts only, in the component list's order";
  std::map<std::string, tSelectState> before;
  for (const char* id : {"A", "A1", "A2", "B", "B1", "B2", "B21", "B22", "B23", "BP", "C", "CA"})
    before[id] = Node(*Root, id)->GetState();

  // Each pass starts from a fresh tree given a different type, which the recorded answers must
  // override to restore every state.
  for (int type : {0, 1, 2}) {
    Read();
    Answers = {};
    Answers.InstallType = 2;
    Answers.Components = recorded;
    Answers.BaseDir = Target;
    // Whatever the tree held before, the answers make the same selection.
    Root->SetInstallType(type);
    EXPECT_EQ(Check(), "<ok>") << "type " << type;
    for (const auto& [id, state] : before) EXPECT_EQ(Node(*Root, id)->GetState(), state) << id << ", type " << type;
  }
}

TEST_F(AnswersTest, PlanListsEachActionInRunOrderAndTheSpace) {
  Answers.BaseDir = Target;
  Answers.SetParam("CA", "docsrc");
  ASSERT_EQ(Check(), "<ok>");
  // Target does not exist, so MustCreate is true and the plan includes creating the installation
  // directory.
  std::vector<std::string> plan = InstallPlan(*Root, MustCreate);
  ASSERT_GE(plan.size(), 3u);
  std::string last = plan.back();
  plan.pop_back();
  // Actions follow install.dat order: hidden H1 has one, while BP, not selected, has none.
  EXPECT_EQ(plan, (std::vector<std::string>{
                      "Installation plan for Orvane v2.1 Build 279 in " + Target + ":",
                      "Create the installation directory " + Target,
                      "[A1] Create directory " + Target + "/bin/",
                      "[A2] Create directory " + Target + "/src/",
                      "[B1] Create directory " + Target + "/dbg/",
                      "[B21] Create directory " + Target + "/x1/",
                      "[B22] Create directory " + Target + "/x2/",
                      "[B23] Create directory " + Target + "/x3/",
                      "[CA] Copy the files of docs.lst from docsrc into " + Target + "/doc/",
                      "[H1] Create directory " + Target + "/tmp/",
                      "Write " + Target + "/FileList.txt and " + Target + "/qxinst.log",
                  }))
      << "directory actions run whatever the selection";
  // 410 KiB is 100 + 200 + 50 + 10 + 10 + 10 + 30, the default selection; H1 adds 0 and BP is off.
  EXPECT_EQ(last.rfind("Space required: 410 KiB; available: ", 0), 0u) << last;
  // Making the plan creates nothing.
  EXPECT_FALSE(fs::exists(Target));
}
