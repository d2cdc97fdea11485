#pragma once

#include <cstdint>
#include <span>

namespace folivex {

// The CRC-32 of PNG chunks and gzip (polynomial 0xEDB88320), continuing from `crc` (0 to
// start).
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace folivex
