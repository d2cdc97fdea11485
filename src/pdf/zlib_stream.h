#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace folivex {

// `bytes` as one zlib stream (RFC 1950), at the level that suits page images: near zlib's
// default size at a fraction of its time.
std::vector<std::uint8_t> zlib_compress(std::span<const std::uint8_t> bytes);

}  // namespace folivex
