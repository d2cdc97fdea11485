#include <libdeflate.h>

#include "pdf/crc32.h"

namespace folivex {

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

}  // namespace folivex
