#include "Rar15MatchFinder.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr std::size_t kBufferSize = std::size_t(1) << 18;
constexpr std::size_t kKeep = 65536;   // history kept when the buffer slides
constexpr std::size_t kPadding = 8;    // 8-byte compares may look this far past the data
constexpr std::size_t kHashSize = std::size_t(1) << 15;
constexpr std::size_t kHash3Size = std::size_t(1) << 14;

}  // namespace

tRar15MatchFinder::tRar15MatchFinder()
    : buf_(kBufferSize + kPadding), heads_(kHashSize), heads3_(kHash3Size), links_(65536) {}

void tRar15MatchFinder::Forget() {
  // Positions keep counting up, so chain entries from before are simply too far back.
  base_ += end_ + kKeep;
  pos_ = end_ = inserted_ = 0;
}

bool tRar15MatchFinder::Refill(const tRar15Input& in, uint64_t& owed, std::size_t want) {
  if (kBufferSize - end_ < want) {
    const std::size_t from = pos_ - std::min(pos_, kKeep);
    std::memmove(buf_.data(), buf_.data() + from, end_ - from);
    pos_ -= from;
    end_ -= from;
    inserted_ = inserted_ > from ? inserted_ - from : 0;
    base_ += from;
  }
  while (end_ < kBufferSize && owed > 0) {
    const std::size_t ask = std::size_t(std::min<uint64_t>(kBufferSize - end_, owed));
    const std::size_t got = in(reinterpret_cast<char*>(buf_.data() + end_), ask);
    if (got == 0) return false;
    if (got > ask) throw std::runtime_error("source delivered more than asked for");
    end_ += got;
    owed -= got;
  }
  return true;
}

std::size_t tRar15MatchFinder::Search(std::size_t ahead, uint32_t maxDist, uint32_t maxLen,
                                      uint32_t minLen, uint32_t niceLen, int depth,
                                      tRar15Match* out) {
  const std::size_t index = pos_ + ahead;
  InsertUpTo(index);
  if (maxLen < 3 || minLen > maxLen || index + 4 > end_) return 0;
  const uint8_t* cur = buf_.data() + index;
  const uint32_t here = uint32_t(base_ + index + 1) & kPosMask;
  const uint32_t v = Load4(cur), h4 = Hash4(v), h3 = Hash3(v);
  const uint32_t head = heads_[h4 >> 17], head3 = heads3_[h3 >> 18];
  uint32_t best = minLen - 1;
  std::size_t found = 0;
  // Every candidate is checked byte for byte, so a stale or colliding entry costs time only.
  const uint32_t near3 = (here - head3) & kPosMask;
  if (head3 >> 24 == ((h3 >> 10) & 0xFF) && near3 != 0 && near3 <= maxDist) {
    const uint32_t len = MatchLength(ahead, near3, maxLen);
    if (len > best) {
      out[found++] = {near3, len};
      best = len;
      if (len >= maxLen || len >= niceLen) return found;
    }
  }
  best = std::max<uint32_t>(best, 3);
  // Links join positions of the same index, not of the same check bits: a head whose check
  // differs is passed over, but the chain behind it may still hold matches.
  bool worthReading = head >> 24 == ((h4 >> 9) & 0xFF);
  uint32_t dist = (here - head) & kPosMask;
  for (int k = 0; k < depth && dist != 0 && dist <= maxDist; ++k, worthReading = true) {
    const uint8_t* cand = cur - dist;
    if (worthReading && cand[best] == cur[best] && cand[0] == cur[0] && cand[1] == cur[1]) {
      const uint32_t len = MatchLength(ahead, dist, maxLen);
      if (len > best) {
        out[found++] = {dist, len};
        best = len;
        if (len >= maxLen || len >= niceLen || found == kMaxCandidates) break;
      }
    }
    const uint16_t link = links_[(here - 1 - dist) & 0xFFFF];
    if (link == 0) break;
    dist += link;
  }
  return found;
}
