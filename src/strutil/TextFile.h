#pragma once
// Writing a text file whole: the new content goes to a file beside the target, is flushed
// to the disk, and takes the target's place in one rename. Whatever fails on the way, the
// old file stays as it was. The INI editor, the batch rewrite, FileList.txt and the
// process log all write through here.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Platform.h"

class tTextFileWriter {
 public:
  tTextFileWriter() = default;
  // An unfinished or uncommitted new file is removed.
  ~tTextFileWriter();
  tTextFileWriter(const tTextFileWriter&) = delete;
  tTextFileWriter& operator=(const tTextFileWriter&) = delete;

  // Starts the new content of `path` in a new file beside it. False with Error set.
  bool Begin(const std::string& path);
  // One line and the personality's line end.
  bool Add(const std::string& line);
  // Flushes everything to the disk and closes the new file.
  bool Finish();
  // Renames the finished file over `path` (or to it, when it is gone by now).
  bool Commit();
  // Removes the new file.
  void Discard();

  // The new file's name; after a failed Begin, the pattern that was tried.
  const std::string& TempPath() const { return TempPath_; }
  // The reason of the first failure.
  const std::string& Error() const { return Error_; }

 private:
  bool Fail();  // records errno as the reason; false

  std::string Path_;
  std::string TempPath_;
  std::string Error_;
  tFilePtr File_;
  bool Pending_ = false;  // a new file exists and has not taken its place
};

// How WriteTextFile treats a symbolic link at the target's name.
enum tLinkRule {
  lrReplace,  // the new file takes the link's place; nothing is written through it
  lrFollow,   // the link's target is rewritten; where no file can be made beside it but
              // the target itself may be written, it is rewritten in place
};

// Writes `lines` as the whole of `path`. False with `error` set; the old file then stays.
bool WriteTextFile(const std::string& path, const std::vector<std::string>& lines, std::string& error,
                   tLinkRule links = lrReplace);
