#pragma once
// Installing without the screen: the log printed as the run goes, and the answer-file front
// end (`install --answers FILE`). The line mode ends its dialogue through here as well.

#include <iosfwd>
#include <memory>
#include <string>

#include "installtree/Answers.h"
#include "installtree/LogLines.h"

// Prints the process log on a stream as the run logs it: exactly the lines qxinst.log gets,
// a "~" text continuing the line in hand. Saves the log like the headless collector.
class tLogPrinter : public tLogCollector {
 public:
  explicit tLogPrinter(std::ostream& out) : Out(out) {}
  void Notify(const tNotice& notice) override;
  // Ends the line in hand, for a question or at the end of the run. Should the line go on
  // after all, it is printed again whole.
  void End();

 private:
  std::ostream& Out;
  bool Open = false;    // a line is printed without its line end yet
  bool Broken = false;  // the last line was ended before it was complete, perhaps
};

// Exit statuses beyond the engine's (0, 3, 128 + N).
constexpr int kExitStartError = 1;  // install.dat missing or invalid
constexpr int kExitUsage = 2;       // a bad command line or answer file

// How a front end without the screen was started.
struct tTextRun {
  std::string Program;     // the program's name, for messages
  std::string RecordPath;  // host path the answers are recorded to when the run starts
  bool DryRun = false;
};

// Reads install.dat from the current directory; none with the message on `err`.
std::unique_ptr<tInstDataRoot> ReadProduct(const tTextRun& how, std::ostream& err);

// After every answer has passed: the plan (dry run), or the answers recorded, the
// installation directory created and the run with its log on `out`. `person` answers what
// the answers leave open during the run. The exit status.
int FinishInstallation(const tTextRun& how, tInstDataRoot& root, tAnswerApply& apply, tAnswers& answers,
                       tAsk* person, tLogPrinter& log, std::ostream& out, std::ostream& err);

// `install --answers FILE` (a host path): reads and checks every answer before anything is
// written, then finishes as above. Faults go to `err` as "program: FILE: Key=Value: reason".
int RunAnswerFile(const tTextRun& how, const std::string& answerPath, std::ostream& out, std::ostream& err);
