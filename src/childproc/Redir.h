#pragma once
// Runs one outside program to completion with its standard output and standard error caught
// in "qxTemp.Out" and "qxTemp.Err" in the current directory, then hands the caught text back
// line by line: every standard-output line first, then every standard-error line. The two
// files are made new for every run; whatever stood at their names is removed, not followed.

#include <functional>
#include <string>

#include "platform/Platform.h"
#include "platform/Process.h"

// Results of a character poll; kept for owners that name them, no operation answers them.
enum MsgCharResult { mcrTimeOut, mcrReady, mcrEOF };

class tRedirExec;
using tNotifyEvent = std::function<void(tRedirExec& Sender)>;

class tRedirExec {
 public:
  // Binds the two capture files to the current directory of this moment.
  tRedirExec();
  // Closes the capture files and deletes them, if this runner created them.
  ~tRedirExec();
  tRedirExec(const tRedirExec&) = delete;
  tRedirExec& operator=(const tRedirExec&) = delete;

  // Runs Path with Params and waits for it to end. Environment null: the child gets ours.
  // True when the program ran (ReturnCode is its exit code). False when an earlier run's
  // output is not drained yet (nothing happens), or when the capture files cannot be
  // created or the program cannot be started (ReturnCode is the system error code).
  bool Execute(const std::string& Path, const std::string& Params, const tEnvBlock* Environment = nullptr);

  // True while no caught output remains to be read; true before the first run.
  bool Terminated() const { return Terminated_; }
  int ReturnCode() const { return ReturnCode_; }

  // True when a line waits to be taken. Otherwise fetches the next line for the next call
  // and answers false; when both files are used up, Terminated becomes true.
  // A line holding "|" is delivered as an empty line. Line ends ("\n", "\r\n") are dropped.
  // A line longer than kMaxText (255) comes as several lines in order: pieces of 255
  // characters and then the rest, so no output is lost.
  bool MessageReady();
  // The waiting line, taken; empty text when none waits.
  std::string Message();

  // Stored for the owner; the runner never calls them.
  tNotifyEvent OnTerminate;
  tNotifyEvent OnCharReady;
  tNotifyEvent OnLineReady;

 private:
  enum tFetch { fLine, fError, fNone };
  tFetch FetchLine(std::string& line);
  void CloseFiles();

  std::string OutName_;
  std::string ErrName_;
  tFilePtr OutFile_;
  tFilePtr ErrFile_;
  bool OutDone_ = false;
  bool ErrDone_ = false;
  int ReadErrors_ = 0;          // read errors in a row on the file being read
  bool Created_ = false;        // the capture files are ours to delete
  bool MsgPending_ = false;
  std::string MsgText_;
  std::string LongRest_;        // what is still to come of a line longer than 255
  bool Terminated_ = true;
  int ReturnCode_ = 0;
};
