/*
 * Installs without the screen: reads the answer file, checks every answer, and then runs the
 * installation with its log echoed to a stream. RunAnswerFile reports every fault in the file
 * before install.dat is read, and every answer check before anything is written.
 * FinishInstallation is shared with the line mode. It either prints the plan, or records the
 * answers, commits, and installs with tLogPrinter receiving the notices and the answer asker in
 * scope, then returns the run's exit status. tLogPrinter compares the collector's lines before and
 * after each notice, so it prints only what is new.
 */
#include "app/Unattended.h"

#include <ostream>

#include "app/AnswerFile.h"
#include "installtree/InstallPlan.h"
#include "installtree/ReadInstDat.h"
#include "platform/Platform.h"

namespace {

// A message for a stream: its line breaks as plain ones.
std::string Plain(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR or a CR LF pair becomes one LF, and a lone LF is kept as it is.
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

void tLogPrinter::Notify(const tNotice& notice) {
  const auto& lines = Log.Lines();
  std::size_t before = lines.size();
  // This is the length of the last line before the notice. A continuation of that line then prints
  // only its new tail.
  std::size_t printed = before > 0 ? lines.back().size() : 0;
  tLogCollector::Notify(notice);
  if (lines.size() == before) {
    // The line in hand went on.
    if (before > 0 && Broken) {
      Out << lines.back();
      Open = true, Broken = false;
    } else if (before > 0 && lines.back().size() > printed) {
      Out << lines.back().substr(printed);
    }
  } else {
    Broken = false;
    // Each new line begins on a fresh line of output when one is still open.
    for (std::size_t i = before; i < lines.size(); ++i) {
      if (Open) Out << '\n';
      Out << lines[i];
      Open = true;
    }
  }
  Out.flush();
}

void tLogPrinter::End() {
  if (Open) Out << '\n';
  // Broken is set only when a line was open. A later continuation of that line is then reprinted
  // in full.
  Broken = Open;
  Open = false;
  Out.flush();
}

std::unique_ptr<tInstDataRoot> ReadProduct(const tTextRun& how, std::ostream& err) {
  try {
    return ReadInstallDat("install.dat");
  } catch (const std::exception& e) {
    std::string message = e.what();
    err << how.Program << ": " << Plain(message.empty() ? "install.dat could not be read." : message) << "\n";
  }
  return nullptr;
}

int FinishInstallation(const tTextRun& how, tInstDataRoot& root, tAnswerApply& apply, tAnswers& answers,
                       tAsk* person, tLogPrinter& log, std::ostream& out, std::ostream& err) {
  if (how.DryRun) {
    // A dry run returns before recording or committing, so nothing is written.
    for (const auto& line : InstallPlan(root, apply.MustCreate())) out << line << "\n";
    out.flush();
    return 0;
  }
  if (!how.RecordPath.empty()) {
    std::string error;
    // The answers are recorded before Commit and the run, so the file exists even when the
    // installation then fails.
    if (!WriteAnswerFile(Platform().EnginePathForHost(how.RecordPath), answers, root, error)) {
      err << how.Program << ": could not record the answers to " << how.RecordPath << ": " << error << "\n";
      return kExitUsage;
    }
  }
  try {
    apply.Commit();
  } catch (const eAnswerError& e) {
    err << how.Program << ": " << e.Text() << "\n";
    return kExitUsage;
  }

  tAnswerAsk asker(answers, person);
  tAskScope asking(&asker);
  // The printer receives the notices only during Install. The reset below also runs after an
  // exception, because the exception is caught here.
  SetNotify(&log);
  std::string error;
  try {
    root.Install();
  } catch (const std::exception& e) {
    error = e.what();
  }
  SetNotify(nullptr);
  log.End();
  // The log said it already; standard error tells whoever watches only the status.
  if (!error.empty()) err << how.Program << ": " << Plain(error) << "\n";
  // The status comes from the run itself, even when Install threw.
  return root.Run.ExitStatus();
}

int RunAnswerFile(const tTextRun& how, const std::string& answerPath, std::ostream& out, std::ostream& err) {
  tAnswers answers;
  std::vector<std::string> faults = ReadAnswerFile(Platform().EnginePathForHost(answerPath), answers);
  for (const auto& fault : faults) err << how.Program << ": " << answerPath << ": " << fault << "\n";
  // Every fault has been printed by this point, so one pass shows them all.
  if (!faults.empty()) return kExitUsage;

  std::unique_ptr<tInstDataRoot> root = ReadProduct(how, err);
  if (!root) return kExitStartError;
  tAnswerApply apply(*root, answers);
  try {
    apply.CheckAll();
  } catch (const eAnswerError& e) {
    err << how.Program << ": " << answerPath << ": " << e.Text() << "\n";
    return kExitUsage;
  }
  tLogPrinter log(out);
  return FinishInstallation(how, *root, apply, answers, nullptr, log, out, err);
}
