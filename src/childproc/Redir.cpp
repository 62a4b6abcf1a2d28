#include "childproc/Redir.h"

#include <cerrno>

#include "platform/SafeFiles.h"
#include "strutil/StrUtil.h"

namespace {

constexpr const char* kOutName = "qxTemp.Out";
constexpr const char* kErrName = "qxTemp.Err";
// A file that keeps failing to read counts as used up, so the owner's drain loop ends.
constexpr int kMaxReadErrors = 3;

std::string InCurrentDir(const char* name) {
  std::string dir = Platform().CurrentDir();
  return dir.empty() ? std::string(name) : IncludeTrailingSeparator(dir) + name;
}

}  // namespace

tRedirExec::tRedirExec() : OutName_(InCurrentDir(kOutName)), ErrName_(InCurrentDir(kErrName)) {}

tRedirExec::~tRedirExec() {
  CloseFiles();
  if (Created_) {
    Platform().RemoveFile(OutName_);
    Platform().RemoveFile(ErrName_);
  }
}

void tRedirExec::CloseFiles() {
  OutFile_.reset();
  ErrFile_.reset();
}

bool tRedirExec::Execute(const std::string& Path, const std::string& Params, const tEnvBlock* Environment) {
  if (!Terminated_) return false;

  CloseFiles();
  // Made new and exclusively: a leftover or a planted link at either name is replaced, never
  // written through.
  OutFile_ = CreateFreshFile(OutName_);
  if (OutFile_) Created_ = true;
  if (OutFile_) ErrFile_ = CreateFreshFile(ErrName_);
  if (!OutFile_ || !ErrFile_) {
    ReturnCode_ = errno ? errno : EIO;
    return false;
  }

  int exitCode = 0;
  int rc = RunProgram(Path, Params, Environment, OutFile_.get(), ErrFile_.get(), exitCode);
  if (rc != 0) {
    ReturnCode_ = rc;
    return false;  // the files stay open for writing until the next run or destruction
  }
  ReturnCode_ = exitCode;

  // Read back through the same descriptors rather than by name again; a file that cannot be
  // rewound simply has no lines to give.
  OutDone_ = std::fseek(OutFile_.get(), 0, SEEK_SET) != 0;
  ErrDone_ = std::fseek(ErrFile_.get(), 0, SEEK_SET) != 0;
  ReadErrors_ = 0;
  MsgText_.clear();
  LongRest_.clear();
  MsgPending_ = false;
  Terminated_ = false;
  return true;
}

tRedirExec::tFetch tRedirExec::FetchLine(std::string& line) {
  for (;;) {
    bool onOut = !OutDone_;
    if (!onOut && ErrDone_) return fNone;
    std::FILE* f = onOut ? OutFile_.get() : ErrFile_.get();
    if (ReadLine(f, line)) {
      ReadErrors_ = 0;
      return fLine;
    }
    bool failed = std::ferror(f) != 0;
    std::clearerr(f);
    if (failed && ++ReadErrors_ < kMaxReadErrors) return fError;
    ReadErrors_ = 0;
    (onOut ? OutDone_ : ErrDone_) = true;
  }
}

bool tRedirExec::MessageReady() {
  if (MsgPending_) return true;
  if (Terminated_) return false;

  std::string line;
  if (!LongRest_.empty()) {
    line.swap(LongRest_);
  } else {
    switch (FetchLine(line)) {
      case fNone:
        Terminated_ = true;
        return false;
      case fError:
        return false;  // the next poll tries again
      case fLine:
        break;
    }
    // A line holding "|" is passed on empty, so its place in the output is still seen.
    if (line.find('|') != std::string::npos) line.clear();
  }
  if (line.size() > kMaxText) {
    LongRest_ = line.substr(kMaxText);
    line.resize(kMaxText);
  }
  MsgText_ = std::move(line);
  MsgPending_ = true;
  return false;
}

std::string tRedirExec::Message() {
  if (!MessageReady()) return std::string();
  std::string text = std::move(MsgText_);
  MsgText_.clear();
  MsgPending_ = false;
  return text;
}
