/*
 * Runs the installer's wizard as a plain-text dialogue. Run reads the product and builds a
 * tAnswerApply over the tree and Answers. It then asks its questions in order: the welcome, the
 * type, the components (only for type 2), the drive and name case (Win32 only), and then the base
 * directory and parameters in a loop. Each answer goes into Answers and then through Apply, whose
 * eAnswerError Refused and UntilAccepted turn into the same question asked again. tLineAsk reads
 * the lines, and FinishInstallation does the run with the log printer, which is ended before each
 * question.
 */
#include "app/LineMode.h"

#include <istream>
#include <ostream>
#include <sstream>

#include "app/ComponentListText.h"
#include "app/DriveInfo.h"
#include "app/WizardTexts.h"
#include "installtree/Cancel.h"
#include "installtree/InstDataParent.h"
#include "platform/Platform.h"
#include "strutil/StrUtil.h"
#include "ui/ScreenText.h"
#include "viewer/TextLines.h"

namespace {

// The wizard's items without their hot-key marks.
std::vector<std::string> Plain(const std::vector<std::string>& items) {
  std::vector<std::string> plain;
  for (const auto& item : items) plain.push_back(ui::PlainText(item));
  return plain;
}
// AskText cuts a typed answer to this many characters with LimitText.
constexpr std::size_t kInputLength = 80;  // what the wizard's input lines take

// A question's text with its line breaks as plain ones.
std::string PlainLines(const std::string& text) {
  // A "\r\n" pair keeps only its '\n', and a lone '\r' becomes '\n', so "a\r\nb\rc" gives
  // "a\nb\nc".
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\r' ? '\n' : text[i];
  }
  return out;
}

// The visible tree below `group`, depth first, in the component list's order.
void VisibleRows(const tInstDataParent& group, int depth, std::vector<std::pair<tInstData*, int>>& rows) {
  // Each row carries its depth, which AskComponents prints as two spaces per level; a group's own
  // rows follow it directly.
  for (int i = 0; i < group.CountChildren(kVisible); ++i) {
    tInstData* child = group.GetChild(i);
    rows.push_back({child, depth});
    if (auto* g = dynamic_cast<const tInstDataParent*>(child)) VisibleRows(*g, depth + 1, rows);
  }
}

}  // namespace

// ------------------------------------------------------------------------------ questions

std::string tLineAsk::ReadLine(const std::string& prompt) {
  Out << prompt;
  Out.flush();
  std::string line;
  // A failed read (end of input or a stream error) first ends the prompt's line, then raises
  // eInputEnded.
  if (!std::getline(In, line)) {
    Out << "\n";
    Out.flush();
    throw eInputEnded();
  }
  // Input with CRLF line ends leaves a '\r' behind; without this step "y\r" would not match "y".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (Echo) Out << line << "\n";
  return line;
}

bool tLineAsk::YesNo(const std::string& text, int preset) {
  // With preset 1, Enter means yes; with 0, Enter means no; with any other value there is no
  // default, and Enter asks again.
  std::string choices = preset == 1 ? "[Y/n]" : preset == 0 ? "[y/N]" : "[y/n]";
  for (;;) {
    std::string a = LowerCase(Trim(ReadLine(text + " " + choices + " ")));
    if (a.empty() && preset >= 0) return preset == 1;
    if (a == "y" || a == "yes") return true;
    if (a == "n" || a == "no") return false;
    Out << "Please answer y or n.\n";
  }
}

tAnswer tLineAsk::AskAbout(tQuestion question, const std::string& text, tAskButtons buttons) {
  // The default is the answer that does no harm to what is there.
  int preset = question == qnUseExisting || question == qnCreateDir ? 1
               : question == qnLowSpace || question == qnOverwrite ? 0
                                                                    : -1;
  std::string body = PlainLines(text);
  // Run sets this hook to end the log printer, so a question never continues a log line.
  if (BeforeAsking) BeforeAsking();
  try {
    if (buttons == abYesNo) return YesNo(body, preset) ? anYes : anNo;
    bool okCancel = buttons == abOkCancel;
    // With three buttons, Enter decides only when preset is 0 (No); otherwise it asks again, even
    // for a yes-default question.
    std::string choices = okCancel ? "[o/c]" : preset == 0 ? "[y/N/c]" : "[y/n/c]";
    for (;;) {
      std::string a = LowerCase(Trim(ReadLine(body + " " + choices + " ")));
      if (a.empty() && !okCancel && preset == 0) return anNo;
      if (okCancel && (a == "o" || a == "ok")) return anOk;
      if (!okCancel && (a == "y" || a == "yes")) return anYes;
      if (!okCancel && (a == "n" || a == "no")) return anNo;
      if (a == "c" || a == "cancel") return anCancel;
      Out << (okCancel ? "Please answer o (OK) or c (Cancel).\n" : "Please answer y, n or c (Cancel).\n");
    }
  } catch (const eInputEnded&) {
    // Within a run the end of the input cancels it; the run then writes its record.
    RequestCancel();
    if (CancelRequested()) return anCancel;
    throw;
  }
}

// ------------------------------------------------------------------------------ dialogue

tLineMode::tLineMode(std::istream& in, std::ostream& out, std::ostream& err, bool echo, int pageLines)
    : In(in), Out(out), Err(err), PageLines(pageLines > 2 ? pageLines : 2), Person(in, out, echo) {}

int tLineMode::Run(const tTextRun& how) {
  // ReadProduct reports its own failure on Err; the dialogue then never starts.
  std::unique_ptr<tInstDataRoot> root = ReadProduct(how, Err);
  if (!root) return kExitStartError;
  // Root and Apply point at locals of Run and are valid only while Run is running.
  Root = root.get();
  tAnswerApply apply(*Root, Answers, &Person);
  Apply = &apply;
  try {
    Welcome();
    AskType();
    if (Root->GetInstallType() == 2) AskComponents();
    if (Platform().IsWin32()) {
      AskDrive();
      AskNameCase();
    }
    for (;;) {
      AskBaseDir();
      AskParams();
      if (!Platform().IsWin32()) {
        // Too little room: back to the directory, as the wizard goes back to its last page.
        Answers.AllowLowSpace.reset();
        // A refused space check loops back to AskBaseDir, which offers the last typed directory as
        // the default.
        if (Refused([&] { apply.CheckSpace(); })) continue;
      }
      // What was asked and answered goes through the same routine as an answer file.
      apply.CheckAll();
      // A dry run stops before the confirmation and the commit, and goes straight to
      // FinishInstallation with `how`.
      if (how.DryRun) break;
      if (!Person.YesNo("Start the installation?", 1)) {
        Out << "Installation not started.\n";
        return 0;
      }
      // A directory that cannot be made sends the user back to the directory.
      if (!Refused([&] { apply.Commit(); })) break;
    }
  } catch (const eInputEnded& e) {
    Out << e.what() << "\n";
    return 3;
  } catch (const eAnswerError& e) {
    Err << how.Program << ": " << e.Text() << "\n";
    return kExitUsage;
  }
  Out << "\n";
  tLogPrinter log(Out);
  Person.BeforeAsking = [&log] { log.End(); };
  return FinishInstallation(how, *Root, apply, Answers, &Person, log, Out, Err);
}

int tLineMode::Choose(const std::string& prompt, const std::vector<std::string>& items, int preset,
                      const std::vector<std::string>& notes) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    Out << "  " << i + 1 << ") " << items[i] << "\n";
    if (i < notes.size() && !notes[i].empty()) Out << "       " << notes[i] << "\n";
  }
  for (;;) {
    // The default is shown 1-based: preset 0 appears as "[1]".
    std::string a = Trim(Person.ReadLine(prompt + " [" + std::to_string(preset + 1) + "]: "));
    if (a.empty()) return preset;
    int n = 0;
    // The number must lie in 1..items.size(); with 3 items, "0" and "4" are both rejected.
    if (ParseInt32(a, n) && n >= 1 && n <= int(items.size())) return n - 1;
    Out << "Please enter a number from 1 to " << items.size() << ".\n";
  }
}

void tLineMode::Welcome() {
  Out << "Welcome to\n"
      << Root->ProductTitle() << "\n"
      << "This program will guide you through the installation.\n"
      << "During the installation the log shows what happens. This log will also be saved to a file for future "
         "reference.\n"
      << "At any question, the end of the input (Ctrl-D) cancels the installation.\n\n";
  for (;;) {
    std::string a = LowerCase(Trim(Person.ReadLine("Read the licence (l) or the readme (r), or go on [Enter]: ")));
    if (a.empty()) break;
    if (a == "l")
      ShowFile("licence.txt");
    else if (a == "r")
      ShowFile("readme.txt");
    else
      Out << "Please enter l, r or nothing.\n";
  }
}

void tLineMode::ShowFile(const std::string& name) {
  std::string error;
  std::vector<std::string> lines = ReadTextLines(name, &error);
  if (!error.empty()) Out << error << "\n";
  // The lines are still shown when some were read despite an error.
  if (lines.empty() && !error.empty()) return;
  Out << "--- " << name << " ---\n";
  int page = PageLines - 1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && i % std::size_t(page) == 0) {
      std::string a = LowerCase(Trim(Person.ReadLine("-- More: Enter for the next page, q to stop -- ")));
      if (a == "q") return;
    }
    // Control characters in the file are escaped, so they cannot act on the terminal.
    Out << EscapeControls(lines[i]) << "\n";
  }
  Out << "--- end of " << name << " ---\n";
}

void tLineMode::AskType() {
  Out << "\n" << kInstallTypeLabel << "\n";
  int type = Choose("Installation type", Plain(kInstallTypeItems), Root->GetInstallType(), Root->Hints);
  Answers.InstallType = type;
  Apply->ApplyType();
}

void tLineMode::AskComponents() {
  for (;;) {
    std::vector<std::pair<tInstData*, int>> rows;
    VisibleRows(*Root, 0, rows);
    Out << "\n" << kComponentLabel << "\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::string number = std::to_string(i + 1);
      // Numbers are right-aligned in four columns: "7" gets three spaces, and numbers of four or
      // more digits get none.
      Out << std::string(number.size() < 4 ? 4 - number.size() : 0, ' ') << number << "  "
          << std::string(std::size_t(rows[i].second) * 2, ' ') << ComponentRowText(*rows[i].first) << "\n";
    }
    Out << ComponentSizeText(*Root) << "\n";
    std::string a = Trim(Person.ReadLine("Numbers to toggle, a (all), n (none), or Enter when done: "));
    if (a.empty()) break;
    if (a == "a" || a == "A") {
      // "a" and "n" set the state of the whole tree at its root.
      Root->SetState(ssYes);
      continue;
    }
    if (a == "n" || a == "N") {
      Root->SetState(ssNo);
      continue;
    }
    // Commas count as spaces, so "1,3 5" toggles rows 1, 3 and 5.
    for (char& c : a)
      if (c == ',') c = ' ';
    std::istringstream words(a);
    std::vector<tInstData*> toggle;
    std::string word, bad;
    while (words >> word) {
      int n = 0;
      if (ParseInt32(word, n) && n >= 1 && n <= int(rows.size()))
        toggle.push_back(rows[std::size_t(n - 1)].first);
      else if (bad.empty())
        bad = word;
    }
    // One bad word discards the whole line: nothing in it is toggled, and the list is shown again.
    if (!bad.empty()) {
      Out << "'" << EscapeControls(bad) << "' is not a number from 1 to " << rows.size() << "; nothing was changed.\n";
      continue;
    }
    // As Space on a row of the component list.
    for (tInstData* node : toggle) node->SetState(ssPart);
  }
  // Recorded only once Enter ends the loop, from the tree's final state.
  Answers.Components = SelectionAnswers(*Root);
}

void tLineMode::AskDrive() {
  std::string letters = DriveLetters(false);
  int64_t required = Root->SizeKiB();
  std::vector<std::string> rows;
  for (char l : letters) {
    // The required size goes to DescribeDrive with each letter.
    const tDriveInfo& info = DescribeDrive(l, required);
    rows.push_back(PadRight(info.Text, 52) + FreeSpaceText(ReportedFreeKiB(info, true)));
  }
  if (letters.empty()) {
    // Nothing to choose from: the routine says so, and the dialogue ends.
    Answers.Drive = Root->Drive;
    Apply->ApplyDrive();
    return;
  }
  UntilAccepted([&] {
    Out << "\n" << kDriveLabel << " (" << RequiredText(required) << ")\n";
    // The default is the position of the tree's current drive among the letters, or the first row
    // when that letter is absent.
    std::size_t at = letters.find(UpperChar(Root->Drive));
    Answers.Drive = letters[std::size_t(Choose("Drive", rows, at == std::string::npos ? 0 : int(at)))];
    Apply->ApplyDrive();
  });
}

void tLineMode::AskNameCase() {
  Out << "\n" << kNameCaseLabel << "\n";
  Answers.NameCase = Choose("Name case", Plain(kNameCaseItems), Root->NameCase);
  Apply->ApplyNameCase();
}

bool tLineMode::Refused(const std::function<void()>& apply) {
  try {
    apply();
    return false;
  } catch (const eAnswerError& e) {
    // The refusal's text may hold '\r' breaks; PlainLines turns them into plain line ends.
    Out << PlainLines(e.what()) << "\n";
    return true;
  }
}

void tLineMode::UntilAccepted(const std::function<void()>& askAndApply) {
  while (Refused(askAndApply)) {
  }
}

std::string tLineMode::AskText(const std::string& prompt, std::string& value) {
  std::string typed = Person.ReadLine(prompt + " [" + value + "]: ");
  // An empty answer keeps the default; otherwise the answer replaces `value`, so a repeated
  // question offers what was typed last.
  if (!typed.empty()) value = LimitText(typed, kInputLength);
  return value;
}

void tLineMode::AskBaseDir() {
  Out << "\n";
  // On a later pass of Run's loop, the earlier answer is the default.
  std::string value = Answers.BaseDir.value_or(Root->GetParamValue());
  UntilAccepted([&] {
    Answers.BaseDir = AskText(Root->GetParamPrompt(), value);
    // A new directory is a new question.
    Answers.UseExisting.reset();
    Answers.CreateDir.reset();
    Apply->ApplyBaseDir();
  });
}

void tLineMode::AskParams() {
  Apply->CollectParams();
  for (tInstData* node : Apply->Params()) {
    // The root's parameter is the base directory, which AskBaseDir has already asked.
    if (node == Root) continue;
    // An earlier answer for this node, from a previous pass, takes precedence over the tree's
    // value.
    std::string value = Answers.Param(node->Id) ? *Answers.Param(node->Id) : node->GetParamValue();
    UntilAccepted([&] {
      Answers.SetParam(node->Id, AskText(node->GetParamPrompt(), value));
      Apply->ApplyParam(node);
    });
  }
}
