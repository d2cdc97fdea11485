#include "core/screenshot.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace folivex {

bool same_picture(const Screenshot& a, const Screenshot& b) {
  if (a.width != b.width || a.height != b.height || a.layout != b.layout ||
      a.pixels.size() != b.pixels.size()) {
    return false;
  }
  if (a.layout == PixelLayout::RGB) return a.pixels == b.pixels;
  // Four bytes at a time with the unused one masked out; the mask is the same in either
  // byte order because the unused byte is the last of the four.
  std::uint32_t mask = 0;
  const std::uint8_t colour[4] = {0xFF, 0xFF, 0xFF, 0};
  std::memcpy(&mask, colour, 4);
  for (std::size_t i = 0; i + 3 < a.pixels.size(); i += 4) {
    std::uint32_t p = 0;
    std::uint32_t q = 0;
    std::memcpy(&p, &a.pixels[i], 4);
    std::memcpy(&q, &b.pixels[i], 4);
    if ((p ^ q) & mask) return false;
  }
  return true;
}

std::uint64_t sample_checksum(const Screenshot& shot) {
  constexpr int STEP = 8;
  constexpr std::uint64_t FNV_PRIME = 0x100000001b3;
  const std::size_t bytes_per_pixel = shot.layout == PixelLayout::RGB ? 3 : 4;
  const std::size_t row_bytes = static_cast<std::size_t>(shot.width) * bytes_per_pixel;
  if (shot.width <= 0 || shot.height <= 0 ||
      shot.pixels.size() < row_bytes * static_cast<std::size_t>(shot.height)) {
    return 0;
  }
  std::uint64_t sum = 0xcbf29ce484222325;  // FNV-1a over the sampled colour bytes
  for (int y = 0; y < shot.height; y += STEP) {
    const std::uint8_t* row = shot.pixels.data() + static_cast<std::size_t>(y) * row_bytes;
    for (int x = 0; x < shot.width; x += STEP) {
      const std::uint8_t* pixel = row + static_cast<std::size_t>(x) * bytes_per_pixel;
      for (int c = 0; c < 3; ++c) sum = (sum ^ pixel[c]) * FNV_PRIME;
    }
  }
  return sum;
}

}  // namespace folivex
