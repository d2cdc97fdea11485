#pragma once

#include <cstdint>
#include <vector>

namespace folivex {

// Byte order of one pixel in memory. BGRX is what both X11 and GDI hand out.
enum class PixelLayout { RGB, BGRX };

// Pixels of a screen region, rows top to bottom with no padding.
struct Screenshot {
  int width = 0;
  int height = 0;
  PixelLayout layout = PixelLayout::RGB;
  std::vector<std::uint8_t> pixels;
};

// The same picture: size and colour of every pixel. BGRX's unused byte is not looked at.
bool same_picture(const Screenshot& a, const Screenshot& b);

// A checksum of the colours of every 8th pixel of every 8th row: pictures whose checksums
// differ are different; equal ones still need same_picture.
std::uint64_t sample_checksum(const Screenshot& shot);

}  // namespace folivex
