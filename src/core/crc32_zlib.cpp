#include <zlib.h>

#include <algorithm>

#include "core/crc32.h"

namespace folivex {

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  // zlib takes lengths as uInt: feed it at most 1 GiB at a time.
  constexpr std::size_t MAX_STEP = std::size_t(1) << 30;
  uLong value = crc;
  for (std::size_t at = 0; at < bytes.size(); at += MAX_STEP) {
    const std::size_t step = std::min(MAX_STEP, bytes.size() - at);
    value = ::crc32(value, bytes.data() + at, static_cast<uInt>(step));
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace folivex
