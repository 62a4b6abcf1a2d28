#pragma once
// The line mode (`install --text`): the wizard's questions one at a time on plain input and
// output, numbered choices with the default in brackets, then the log as the run goes. It
// needs no terminal: a pipe, TERM=dumb or a screen reader will do. The end of the input is a
// cancel, before the run and during it.

#include <functional>
#include <iosfwd>
#include <string>

#include "app/Unattended.h"
#include "installtree/Ask.h"

// Questions on the line streams: the text, then the choices, the default in capitals
// ("[Y/n]"). At the end of the input it cancels a run under way, or raises eInputEnded.
class tLineAsk : public tAsk {
 public:
  tLineAsk(std::istream& in, std::ostream& out, bool echo) : In(in), Out(out), Echo(echo) {}
  tAnswer Ask(const std::string& text, tAskButtons buttons) override { return AskAbout(qnOther, text, buttons); }
  tAnswer AskAbout(tQuestion question, const std::string& text, tAskButtons buttons) override;
  // Shows `prompt` and reads one line (without its line end). Raises eInputEnded at the end
  // of the input.
  std::string ReadLine(const std::string& prompt);
  // Asks until the answer is y or n (Enter: `preset`, when there is one).
  bool YesNo(const std::string& text, int preset);
  // Runs before each question, so that a question stands on a line of its own.
  std::function<void()> BeforeAsking;

 private:
  std::istream& In;
  std::ostream& Out;
  bool Echo;  // the input is not shown by a terminal: repeat it after the prompt
};

// The input ended before the dialogue did.
class eInputEnded : public eInstallError {
 public:
  eInputEnded() : eInstallError("End of input: the installation is cancelled.") {}
};

class tLineMode {
 public:
  // `echo`: repeat each answer (the input is not a terminal); `pageLines`: lines of the
  // licence and readme shown at a time.
  tLineMode(std::istream& in, std::ostream& out, std::ostream& err, bool echo, int pageLines);
  // The whole dialogue and the run; the exit status (3 when the input ended first).
  int Run(const tTextRun& how);

 private:
  void Welcome();
  void ShowFile(const std::string& name);
  void AskType();
  void AskComponents();
  void AskDrive();
  void AskNameCase();
  void AskBaseDir();
  void AskParams();
  // A choice among `items` by number; `preset` (0-based) is the default.
  int Choose(const std::string& prompt, const std::vector<std::string>& items, int preset,
             const std::vector<std::string>& notes = {});
  // A text with `value` as the default; the answer becomes the new `value`.
  std::string AskText(const std::string& prompt, std::string& value);
  // Runs `apply`; a refused answer shows its message. True when one was refused.
  bool Refused(const std::function<void()>& apply);
  // Runs `askAndApply` again until no answer is refused.
  void UntilAccepted(const std::function<void()>& askAndApply);

  std::istream& In;
  std::ostream& Out;
  std::ostream& Err;
  int PageLines;
  tLineAsk Person;
  tInstDataRoot* Root = nullptr;
  tAnswers Answers;
  tAnswerApply* Apply = nullptr;
};
