#pragma once
// Failures of the installer, each carrying a message for the user.

#include <stdexcept>
#include <string>
#include <utility>

class eInstallError : public std::runtime_error {
 public:
  explicit eInstallError(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// Errors in install.dat and in placing nodes by identifier.
class eInstDatError : public eInstallError {
 public:
  using eInstallError::eInstallError;
};

// A parameter value the user entered is rejected; the wizard asks again.
class eParamError : public eInstallError {
 public:
  explicit eParamError(const std::string& message, int helpContext = 0)
      : eInstallError(message), HelpContext(helpContext) {}
  int HelpContext;
};

// A rejection the wizard repeats without showing a message.
class eSilentParamError : public eParamError {
 public:
  using eParamError::eParamError;
};

// This node failed; the run goes on. A detail, when there is one, says why on a log line of
// its own after the message.
class eChildError : public eInstallError {
 public:
  explicit eChildError(const std::string& message, std::string detail = std::string())
      : eInstallError(message), Detail_(std::move(detail)) {}
  const std::string& Detail() const { return Detail_; }

 private:
  std::string Detail_;
};

// The installation cannot go on.
class eCriticalError : public eInstallError {
 public:
  using eInstallError::eInstallError;
};

// The run was cancelled (the user's Cancel or a stop signal); the walk ends at once and the
// run writes its record. It never leaves the run.
class eCancelled : public eInstallError {
 public:
  eCancelled() : eInstallError("Installation cancelled.") {}
};

// A file the installer needs could not be opened or read; the message names it.
class eIoError : public eInstallError {
 public:
  using eInstallError::eInstallError;
};
