#pragma once
// Reads one archive volume through a buffer of its own; reads larger than the buffer go
// straight into the caller's memory, so stored data is copied once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/SafeFiles.h"

class tArchiveReader {
 public:
  // Opens the file at engine path `path` for reading; false with errno set.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return Fd_.Valid(); }
  uint64_t Size() const { return Size_; }  // as found when opened
  uint64_t Tell() const { return BufStart_ + BufPos_; }
  bool Seek(uint64_t pos);
  // Reads up to `size` bytes; fewer only at the end of the file or on a read error.
  std::size_t Read(void* buf, std::size_t size);

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  tFd Fd_;
  uint64_t Size_ = 0;
  std::unique_ptr<uint8_t[]> Buf_;
  uint64_t BufStart_ = 0;  // file offset of Buf_[0]; the descriptor stands at BufStart_ + BufLen_
  std::size_t BufLen_ = 0;
  std::size_t BufPos_ = 0;
};
