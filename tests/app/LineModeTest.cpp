/*
 * Drives the line-by-line installer dialogue end to end. Each test writes an install.dat and a few
 * files into a scratch directory, feeds a scripted string of answers to tLineMode, and then checks
 * the exit status, the captured output and what landed on disk. Run builds fresh streams on every
 * call, so Out and Err hold only the last run. ExpectInOrder matches its texts as an ordered
 * subsequence, so any output between them is allowed. The last tests cover tLogPrinter, which
 * echoes log notices as they come, and ParseOptions, which must accept some command lines and
 * refuse others with one exact error text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "app/LineMode.h"
#include "app/Options.h"
#include "testutil/TestUtil.h"

using testutil::ReadFile;
using testutil::tTempDir;
using testutil::WriteFile;
using ::testing::EndsWith;
using ::testing::HasSubstr;
namespace fs = testutil::fs;

namespace {

// A small product in a scratch directory (the current one while the test runs): five
// component rows, one list copy that asks for its sources, one single-file copy.
class LineModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory change comes first because Run passes no path to install.dat, and the answers
    // such as "docsrc" are relative names.
    Cd.emplace(Tmp.Path);
    // Target is not created here, so the directory question finds it missing and asks to create
    // it; tests that need it to exist create it themselves.
    Target = Tmp / "target";
    // The three INSTALLHINT lines become the hints under installation types 1 to 3, in order. The
    // component sizes sum to 100+200+1+30 = 331 KiB, the first "Drive space required" figure. The
    // last field of [CA] is the prompt that asks for that copy's source directory.
    WriteFile(Tmp / "install.dat",
              "PRODUCT=Orvane v2.1\n"
              "BASEUNX=" + Target + "\n"
              "BASEDIR=\\QX21\n"
              "INSTALLHINT=Hint for everything.\n"
              "INSTALLHINT=Hint for the free parts.\n"
              "INSTALLHINT=Hint for a custom selection.\n"
              "[A]@P@Compiler\n"
              "[A1]D@P@Compiler binaries@100@@bin\n"
              "[A2]D@U@Compiler sources@200@@src\n"
              "[A3]C@P@Readme@1@readme.txt@\n"
              "[C]@P@Documentation\n"
              "[CA]C@P@Manuals@30@|docs.lst@doc@Manual sources\n");
    // The list names guide.txt, and docsrc/guide.txt is the file it finds once "docsrc" is given
    // as the manuals' sources.
    WriteFile(Tmp / "docs.lst", ".@guide.txt\n");
    WriteFile(Tmp / "docsrc/guide.txt", "guide\n");
    // Five lines fill more than one page at the size Run uses, so the licence test meets "More"
    // prompts.
    WriteFile(Tmp / "licence.txt", "Licence line 1\nLicence line 2\nLicence line 3\nLicence line 4\nLicence line 5\n");
    WriteFile(Tmp / "readme.txt", "Readme\n");
  }
  // Leaves the scratch directory before Tmp removes it.
  void TearDown() override { Cd.reset(); }

  // Runs the dialogue on `input`; the exit status. The output lands in Out.
  int Run(const std::string& input, bool dryRun = false) {
    // All answers come from one stream; once it is used up the dialogue sees end of input, which
    // EndOfInputCancelsBeforeTheRun relies on.
    std::istringstream in(input);
    std::ostringstream out, err;
    // A new tLineMode per call, so nothing carries over between two runs in one test.
    tLineMode mode(in, out, err, true, 3);
    int status = mode.Run(tTextRun{"install", "", dryRun});
    // The output also contains each typed answer echoed after its prompt, for example
    // "Installation type [2]: 3", and the expected texts rely on this.
    Out = out.str();
    Err = err.str();
    return status;
  }
  // The texts, in this order, somewhere in the output.
  void ExpectInOrder(const std::vector<std::string>& texts) {
    // Each search starts just past the previous match, so the texts must appear in this order
    // without overlapping.
    std::size_t at = 0;
    for (const auto& t : texts) {
      std::size_t found = Out.find(t, at);
      // A fatal assertion inside this helper only returns from the helper; the calling test goes
      // on with its other checks.
      ASSERT_NE(found, std::string::npos) << "'" << t << "' (after offset " << at << ") in:\n" << Out;
      at = found + t.size();
    }
  }

  // Declared before Cd, so Cd is destroyed first and the directory is left before it is deleted.
  tTempDir Tmp;
  // Optional because the path to change into exists only after Tmp is constructed, and SetUp then
  // emplaces it.
  std::optional<testutil::tChangeDir> Cd;
  std::string Target, Out, Err;
};

}  // namespace

// Status 0 means the run finished. "3,5" turns off the sources and the Documentation group, which
// takes Manuals with it; Compiler then shows [?] because only some of its children are on. The
// space falls from 331 to 101 KiB (binaries 100 + readme 1).
TEST_F(LineModeTest, CustomInstallationFromStartToEnd) {
  EXPECT_EQ(Run("\n"           // no licence
                "3\n"          // custom
                "2 x\n"        // refused: nothing changes
                "3,5\n"        // the sources and the documentation off
                "\n"           // done
                "\n"           // the default base directory
                "\n"           // create it
                "\n"),         // start
            0)
      << Out << Err;
  ExpectInOrder({"Welcome to\nOrvane v2.1 Build 279\n",
                 "Read the licence (l) or the readme (r), or go on [Enter]: \n",
                 "Select installation type\n"
                 "  1) Everything\n"
                 "       Hint for everything.\n"
                 "  2) Everything that's Free\n"
                 "       Hint for the free parts.\n"
                 "  3) Custom selection\n"
                 "       Hint for a custom selection.\n"
                 "Installation type [2]: 3\n",
                 "Select components to install\n"
                 "   1  [X] Compiler\n"
                 "   2    [X] Compiler binaries\n"
                 "   3    [X] Compiler sources\n"
                 "   4    [X] Readme\n"
                 "   5  [X] Documentation\n"
                 "   6    [X] Manuals\n"
                 "Drive space required: 331 KiB\n",
                 "'x' is not a number from 1 to 6; nothing was changed.\n",
                 "   1  [?] Compiler\n"
                 "   2    [X] Compiler binaries\n"
                 "   3    [ ] Compiler sources\n"
                 "   4    [X] Readme\n"
                 "   5  [ ] Documentation\n"
                 "   6    [ ] Manuals\n"
                 "Drive space required: 101 KiB\n",
                 "QX21 base directory (from /) [" + Target + "]: \n",
                 "Directory " + Target + " does not exist.\nCreate it? [Y/n] \n",
                 "Start the installation? [Y/n] \n",
                 "Orvane v2.1 Installation Process Log\n",
                 "'readme.txt' copied\n",
                 "Thank you for using Orvane!\n"});
  EXPECT_THAT(Out, Not(HasSubstr("Manual sources"))) << "the manuals are off, so nobody asks for their sources";
  EXPECT_TRUE(fs::is_directory(Target + "/bin"));
  EXPECT_TRUE(fs::is_directory(Target + "/src"));
  // The Manuals copy was off, so its directory never appears.
  EXPECT_FALSE(fs::exists(Target + "/doc"));
  // 36 is the length of the log's title line, which must open the file.
  EXPECT_EQ(ReadFile(Target + "/qxinst.log").substr(0, 36), "Orvane v2.1 Installation Process Log");
  // FileList.txt records the copy under its component's name.
  EXPECT_THAT(ReadFile(Target + "/FileList.txt"), HasSubstr("[Cpy Readme]"));
}

TEST_F(LineModeTest, RefusedAnswersAreAskedAgainWithTheWizardsMessages) {
  // Making Target exist sends the dialogue down the "exists, use it?" branch instead of "create
  // it?".
  fs::create_directories(Target);
  EXPECT_EQ(Run("\n"
                "9\n"                 // no such type
                "1\n"
                "/opt/a;b\n"          // forbidden character
                + Target + "\n"       // it exists
                "n\n"                 // do not use it
                + Target + "/new\n"
                "maybe\n"             // neither yes nor no
                "y\n"
                "/no/such/dir\n"      // the manuals' sources
                "docsrc\n"
                "n\n"),               // do not start after all
            0)
      << Out;
  // The sources prompt's bracketed default becomes the last answer typed even when that answer was
  // refused, as in "Manual sources [/no/such/dir]".
  ExpectInOrder({"Please enter a number from 1 to 3.\n",
                 "invalid directory name\n",
                 "Directory " + Target + " exists.\nUse it? [Y/n] n\n",
                 "Please enter a different directory.\n",
                 "QX21 base directory (from /) [" + Target + "]: " + Target + "/new\n",
                 "Create it? [Y/n] maybe\nPlease answer y or n.\n",
                 "Manual sources []: /no/such/dir\n",
                 "Directory '/no/such/dir' does not exist.\n",
                 "Manual sources [/no/such/dir]: docsrc\n",
                 "Installation not started.\n"});
  EXPECT_FALSE(fs::exists(Target + "/new")) << "nothing is made before the installation starts";
}

TEST_F(LineModeTest, EndOfInputCancelsBeforeTheRun) {
  // Each input ends at a later question: the licence, the directory, the component list, the
  // create question, and finally the start question after a last line with no line end.
  for (const std::string& input : {std::string(), std::string("\n1\n"), std::string("\n3\n"),
                                   std::string("\n1\n\n"), std::string("\n1\n\n\ndocsrc")}) {
    // Status 3 marks a cancelled dialogue, as opposed to 0 for a finished or declined one.
    EXPECT_EQ(Run(input), 3) << input;
    EXPECT_THAT(Out, EndsWith("End of input: the installation is cancelled.\n")) << input;
    // Even after "create it" was answered yes, nothing is made before the installation starts.
    EXPECT_FALSE(fs::exists(Target)) << input;
  }
}

TEST_F(LineModeTest, EndOfInputDuringTheRunCancelsItAndKeepsTheRecord) {
  // Writing a file into Target both creates the directory and makes the readme copy ask about
  // overwriting.
  WriteFile(Target + "/readme.txt", "the user's own\n");
  // Trace: Enter past the licence, type 1, the default directory, use it, "docsrc", Enter to
  // start; the input then ends at the overwrite question, which cancels the run instead of taking
  // its N default.
  EXPECT_EQ(Run("\n1\n\n\ndocsrc\n\n"), 3) << Out;
  ExpectInOrder({"Directory " + Target + " exists.\nUse it? [Y/n] \n",
                 "Installation started ",
                 "\nFile " + Target + "/readme.txt already exists.\noverwrite? [y/N/c] \n",
                 "Installation cancelled.\n",
                 "Thank you for using Orvane!\n"});
  // The user's file stays untouched.
  EXPECT_EQ(ReadFile(Target + "/readme.txt"), "the user's own\n");
  EXPECT_THAT(ReadFile(Target + "/qxinst.log"), HasSubstr("Installation cancelled."));
  // The file list is still closed with its end line after a cancel.
  EXPECT_THAT(ReadFile(Target + "/FileList.txt"), EndsWith("End of log\n"));
  EXPECT_FALSE(fs::exists(Target + "/doc")) << "the run stopped at the question";
}

TEST_F(LineModeTest, DryRunPrintsThePlanAndWritesNothing) {
  // The answers are the same as for a real run, but no start question is asked, and status 0
  // follows the plan.
  EXPECT_EQ(Run("\n1\n\n\ndocsrc\n", true), 0) << Out;
  ExpectInOrder({"Installation plan for Orvane v2.1 Build 279 in " + Target + ":\n",
                 "Create the installation directory " + Target + "\n",
                 "[A1] Create directory " + Target + "/bin/\n",
                 "[A3] Copy readme.txt into " + Target + "/\n",
                 "[CA] Copy the files of docs.lst from docsrc into " + Target + "/doc/\n",
                 "Space required: 331 KiB; available: "});
  EXPECT_THAT(Out, Not(HasSubstr("Start the installation?")));
  EXPECT_FALSE(fs::exists(Target));
}

TEST_F(LineModeTest, TooLittleSpaceGoesBackToTheDirectory) {
  // The extra row adds 2000000000 KiB; with the other 331 KiB that is 2000000331 KiB, which
  // divided by 1024 and rounded up gives the 1953126 MiB in the message.
  WriteFile(Tmp / "install.dat", ReadFile(Tmp / "install.dat") + "[C2]D@U@Huge@2000000000@@huge\n");
  // An empty answer to "Install anyway?" takes its N default and goes back to the directory
  // question; the second time round "y" goes on, and "n" then declines the start.
  EXPECT_EQ(Run("\n1\n"
                "\n\ndocsrc\n"
                "\n"     // not on a full disk
                "\n\n\n"  // the same directory, created, the same sources
                "y\n"    // now on a full disk
                "n\n"),  // but do not start
            0)
      << Out;
  ExpectInOrder({"Not enough free space: 1953126 MiB required, ", " MiB available. Install anyway? [y/N] \n",
                 " MiB available.\n", "QX21 base directory (from /) [" + Target + "]: \n",
                 "Create it? [Y/n] \n", "Manual sources [docsrc]: \n", "Install anyway? [y/N] y\n",
                 "Start the installation? [Y/n] n\n", "Installation not started.\n"});
  EXPECT_FALSE(fs::exists(Target));
}

TEST_F(LineModeTest, LicenceAndReadmeArePagedOnRequest) {
  EXPECT_EQ(Run("l\n\nq\nr\nx\n"), 3);
  ExpectInOrder({"--- licence.txt ---\nLicence line 1\nLicence line 2\n-- More: Enter for the next page, q to stop -- \n",
                 "Licence line 3\nLicence line 4\n-- More: Enter for the next page, q to stop -- q\n",
                 "--- readme.txt ---\nReadme\n--- end of readme.txt ---\n",
                 "Please enter l, r or nothing.\n"});
  EXPECT_THAT(Out, Not(HasSubstr("end of licence.txt")));
  fs::remove(Tmp / "readme.txt");
  Run("r\n");
  // A missing file is reported with the system's error text rather than stopping the dialogue.
  EXPECT_THAT(Out, HasSubstr("Cannot open readme.txt: No such file or directory\n"));
}

TEST(LogPrinter, PrintsTheLinesTheLogGetsAsTheyCome) {
  std::ostringstream out;
  tLogPrinter printer(out);
  // Each call sends the text as one log-line notice.
  auto log = [&](const std::string& text) { printer.Notify(tNotice{cmLogLine, 0, text}); };
  log("UnRARing 'a.rar'...");
  // A line is written without its line end, so a following "~" notice can append its outcome to
  // it.
  EXPECT_EQ(out.str(), "UnRARing 'a.rar'...") << "shown before its outcome";
  log("~ OK");
  // A progress step notice leaves the printed text unchanged.
  printer.Notify(tNotice{cmProgressStep, -1, ""});
  // CR and LF each become a blank, and ESC is shown as ^[.
  log("two\r\nlines\x1b");
  log("Updating x");
  // End finishes the pending line; a "~" notice after that reprints the previous line before
  // appending, which gives "Updating x Error".
  printer.End();  // a question comes
  log("~ Error");
  log("~");
  printer.End();
  EXPECT_EQ(out.str(), "UnRARing 'a.rar'... OK\ntwo  lines^[\nUpdating x\nUpdating x Error\n");
  // Log keeps each finished line once, in its final form; the line that was cut by End is not
  // kept.
  EXPECT_EQ(printer.Log.Lines(), (std::vector<std::string>{"UnRARing 'a.rar'... OK", "two  lines^[", "Updating x Error"}));
}

TEST(Options, CommandLines) {
  struct tCase {
    std::vector<const char*> args;
    std::string error;  // empty: accepted
  };
  // Values may follow as the next argument or after '='; an empty value after '=' counts as
  // missing. Arguments after --help are still checked, and a prefix such as --answersx is not
  // matched.
  std::vector<tCase> cases = {
      {{}, ""},
      {{"--text"}, ""},
      {{"--text", "--dry-run"}, ""},
      {{"--answers", "a.ini", "--dry-run"}, ""},
      {{"--answers=a.ini"}, ""},
      {{"--record", "r.ini"}, ""},
      {{"--text", "--record=r.ini"}, ""},
      {{"--help", "--bogus-after-help"}, "unknown argument '--bogus-after-help'"},
      {{"--answers"}, "--answers needs the name of an answer file"},
      {{"--answers="}, "--answers needs the name of an answer file"},
      {{"--record"}, "--record needs the name of the file to write"},
      {{"--answersx"}, "unknown argument '--answersx'"},
      {{"-x"}, "unknown argument '-x'"},
      {{"--dry-run"}, "--dry-run goes with --answers FILE or --text"},
      {{"--text", "--answers", "a.ini"}, "--text and --answers exclude each other"},
      {{"--answers", "a.ini", "--record", "r.ini"},
       "--record writes the answers given in the wizard; with --answers they are in the file"},
      {{"--text", "--dry-run", "--record", "r.ini"}, "a dry run writes nothing, so it records nothing"},
      {{"--check"}, ""},
      {{"--check", "extra"}, "unknown argument 'extra'"},
      {{"--check", "--text"}, "--check takes no other argument"},
  };
  for (const auto& c : cases) {
    // ParseOptions expects the program name in argv[0], as main receives it.
    std::vector<const char*> argv = {"install"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    tOptions o;
    std::string error;
    std::string label;
    for (auto* a : c.args) label += std::string(a) + " ";
    // The return value must agree with the error: true exactly when no error text is set.
    EXPECT_EQ(ParseOptions(int(argv.size()), argv.data(), o, error), c.error.empty()) << label;
    EXPECT_EQ(error, c.error) << label;
  }
  tOptions o;
  std::string error;
  const char* argv[] = {"install", "--answers", "a.ini", "--dry-run"};
  // Besides being accepted, a valid command line must fill the fields.
  ASSERT_TRUE(ParseOptions(4, argv, o, error));
  EXPECT_EQ(o.Answers, "a.ini");
  EXPECT_TRUE(o.DryRun);
  EXPECT_FALSE(o.Text);
}

// A program without a full-screen front end (install32.exe) asks line by line unless it has
// an answer file.
TEST(Options, WithoutAScreenTheLineModeIsTheDefault) {
  struct tCase {
    std::vector<const char*> args;
    bool text;
  };
  // With the last argument true, Text defaults on unless an answer file is given.
  for (const auto& c : std::vector<tCase>{{{}, true},
                                          {{"--dry-run"}, true},
                                          {{"--record", "r.ini"}, true},
                                          {{"--answers", "a.ini"}, false},
                                          {{"--answers", "a.ini", "--dry-run"}, false}}) {
    std::vector<const char*> argv = {"install32"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    tOptions o;
    std::string error, label;
    for (auto* a : c.args) label += std::string(a) + " ";
    EXPECT_TRUE(ParseOptions(int(argv.size()), argv.data(), o, error, true)) << label << error;
    EXPECT_EQ(o.Text, c.text) << label;
  }
  tOptions o;
  std::string error;
  const char* argv[] = {"install32", "--text", "--answers", "a.ini"};
  // Even with that default, naming --text and --answers together is still refused.
  EXPECT_FALSE(ParseOptions(4, argv, o, error, true));
  EXPECT_EQ(error, "--text and --answers exclude each other");
}
