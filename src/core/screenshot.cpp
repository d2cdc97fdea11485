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

}  // namespace folivex
