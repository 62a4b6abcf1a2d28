/*
 * Serves reads and seeks on one file opened read-only through a 64 KiB buffer that mirrors the
 * file bytes BufStart_ to BufStart_ + BufLen_. Seeks inside that span only move BufPos_; others
 * move the descriptor and empty the buffer. Read drains the buffer first, then refills it or reads
 * straight into the caller.
 */
#include "unrar/ArchiveReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Platform.h"

namespace {

// Retries only reads interrupted by a signal; otherwise returns the count, 0 at end of file, or
// -1.
ssize_t ReadSome(int fd, void* buf, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, buf, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

bool tArchiveReader::Open(const std::string& path) {
  Close();
  std::string host = Platform().HostPath(path);
  if (host.empty()) {
    errno = ENOENT;
    return false;
  }
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  tFd file(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  Size_ = uint64_t(st.st_size);
  if (!Buf_) Buf_ = std::make_unique_for_overwrite<uint8_t[]>(kBufferSize);
  Fd_ = std::move(file);
  return true;
}

void tArchiveReader::Close() {
  Fd_.Reset();
  Size_ = 0;
  BufStart_ = 0;
  BufLen_ = BufPos_ = 0;
}

bool tArchiveReader::Seek(uint64_t pos) {
  // The span includes its end, where the next Read refills from the descriptor, which already
  // stands there.
  if (pos >= BufStart_ && pos <= BufStart_ + BufLen_) {
    BufPos_ = std::size_t(pos - BufStart_);
    return true;
  }
  if (::lseek(Fd_.Get(), off_t(pos), SEEK_SET) < 0) return false;
  BufStart_ = pos;
  BufLen_ = BufPos_ = 0;
  return true;
}

std::size_t tArchiveReader::Read(void* buf, std::size_t size) {
  auto* out = static_cast<uint8_t*>(buf);
  std::size_t done = 0;
  while (done < size) {
    if (BufPos_ < BufLen_) {
      std::size_t n = std::min(size - done, BufLen_ - BufPos_);
      std::memcpy(out + done, Buf_.get() + BufPos_, n);
      BufPos_ += n;
      done += n;
      continue;
    }
    // With BufStart_ 0 and BufLen_ 65536, this gives 65536, so Tell stays right.
    BufStart_ += BufLen_;
    BufLen_ = BufPos_ = 0;
    if (size - done >= kBufferSize) {
      ssize_t n = ReadSome(Fd_.Get(), out + done, size - done);
      if (n <= 0) break;
      done += std::size_t(n);
      BufStart_ += uint64_t(n);
      continue;
    }
    ssize_t n = ReadSome(Fd_.Get(), Buf_.get(), kBufferSize);
    if (n <= 0) break;
    BufLen_ = std::size_t(n);
  }
  return done;
}
