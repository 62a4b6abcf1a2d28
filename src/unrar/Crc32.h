#pragma once
#include <cstddef>
#include <cstdint>

// Standard CRC-32 (reflected polynomial 0xEDB88320). Callers keep the register:
// start at 0xFFFFFFFF, feed with Crc32Update, and complement the result at the end.
uint32_t Crc32Update(uint32_t crc, const void* data, std::size_t size);

// One-shot CRC of a buffer, already complemented.
inline uint32_t Crc32(const void* data, std::size_t size) {
  return ~Crc32Update(0xFFFFFFFFu, data, size);
}
