/*
 * The writer runs in a fixed order: Begin makes the file beside the target, Add writes lines,
 * Finish syncs and closes it, and Commit renames it over the target. Discard, also run by the
 * destructor, removes a file still pending. WriteTextFile drives that order and, for a followed
 * link whose directory refuses a new file, rewrites the target in place.
 */
#include "strutil/TextFile.h"

#include <cerrno>

#include "strutil/StrUtil.h"

tTextFileWriter::~tTextFileWriter() { Discard(); }

bool tTextFileWriter::Fail() {
  // Only the first failure is kept, so a later one cannot hide the cause.
  if (Error_.empty()) Error_ = tPlatform::ErrorText(errno);
  return false;
}

bool tTextFileWriter::Begin(const std::string& path) {
  Discard();
  Path_ = path;
  Error_.clear();
  File_ = Platform().CreateTempBeside(path, TempPath_);
  if (!File_) return Fail();
  Pending_ = true;
  return true;
}

bool tTextFileWriter::Add(const std::string& line) {
  if (!File_) return false;
  return WriteLine(File_.get(), line) || Fail();
}

bool tTextFileWriter::Finish() {
  if (!File_) return false;
  bool ok = !std::ferror(File_.get()) && Platform().SyncFile(File_.get());
  if (!ok) Fail();
  // The stream is closed even after a failure, leaving File_ empty; a close error is recorded only
  // when all went well before.
  if (std::fclose(File_.release()) != 0 && ok) ok = Fail();
  return ok;
}

bool tTextFileWriter::Commit() {
  // Commit needs a file that exists and has been closed by Finish.
  if (!Pending_ || File_) return false;
  if (!Platform().ReplaceFile(TempPath_, Path_)) return Fail();
  Pending_ = false;
  return true;
}

void tTextFileWriter::Discard() {
  File_.reset();
  if (Pending_) Platform().RemoveFile(TempPath_);
  Pending_ = false;
}

namespace {

// Rewrites an existing file in place, for a directory in which no new file can be made.
// On failure the old bytes are put back.
bool RewriteInPlace(const std::string& path, const std::vector<std::string>& lines, std::string& error) {
  tFilePtr f = Platform().OpenFile(path, "r+b");
  if (!f) {
    error = tPlatform::ErrorText(errno);
    return false;
  }
  std::string old;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f.get())) > 0;) old.append(buf, n);
  bool ok = !std::ferror(f.get()) && std::fseek(f.get(), 0, SEEK_SET) == 0;
  for (std::size_t i = 0; ok && i < lines.size(); ++i) ok = WriteLine(f.get(), lines[i]);
  long size = ok ? std::ftell(f.get()) : -1;
  ok = ok && size >= 0 && Platform().TruncateFile(f.get(), static_cast<uint64_t>(size)) &&
       Platform().SyncFile(f.get());
  if (ok) return true;
  // Reports the first error, then puts the saved old bytes back and cuts the file to their size,
  // as far as that succeeds.
  error = tPlatform::ErrorText(errno);
  std::clearerr(f.get());
  if (std::fseek(f.get(), 0, SEEK_SET) == 0 && std::fwrite(old.data(), 1, old.size(), f.get()) == old.size() &&
      Platform().TruncateFile(f.get(), old.size()))
    Platform().SyncFile(f.get());
  return false;
}

}  // namespace

bool WriteTextFile(const std::string& path, const std::vector<std::string>& lines, std::string& error,
                   tLinkRule links) {
  std::string target = path;
  if (links == lrFollow) {
    std::string resolved = Platform().ResolveLinks(path, std::string());
    if (!resolved.empty()) target = resolved;
  }
  tTextFileWriter writer;
  if (!writer.Begin(target)) {
    // errno is taken at once: only a refused creation with an existing target leads to the
    // in-place rewrite.
    int err = errno;
    if (links == lrFollow && (err == EACCES || err == EPERM) && Platform().FileExists(target))
      return RewriteInPlace(target, lines, error);
    error = writer.Error();
    return false;
  }
  for (const auto& line : lines)
    if (!writer.Add(line)) break;
  if (!writer.Finish() || !writer.Commit()) {
    error = writer.Error();
    return false;
  }
  return true;
}
