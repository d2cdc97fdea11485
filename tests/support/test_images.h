#pragma once

#include <vips/vips8>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/screenshot.h"
#include "support/vips_images.h"

namespace folivex::test_support {

// RGB pixels that differ at every position and between seeds, so that a swapped, shifted or
// re-encoded page shows.
inline Screenshot patterned_screenshot(int width, int height, int seed,
                                       PixelLayout layout = PixelLayout::RGB) {
  const int bands = layout == PixelLayout::RGB ? 3 : 4;
  Screenshot shot{width, height, layout, std::vector<std::uint8_t>(size_t(width) * height * bands)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &shot.pixels[(size_t(y) * width + x) * bands];
      const std::uint8_t r = std::uint8_t(x * 7 + seed * 31);
      const std::uint8_t g = std::uint8_t(y * 13 + seed * 17);
      const std::uint8_t b = std::uint8_t((x ^ y) + seed * 59);
      if (layout == PixelLayout::RGB) {
        p[0] = r, p[1] = g, p[2] = b;
      } else {
        p[0] = b, p[1] = g, p[2] = r, p[3] = 0;
      }
    }
  }
  return shot;
}

// Decoded 8-bit RGB pixels of an image file, row by row.
inline std::vector<std::uint8_t> rgb_pixels(const std::filesystem::path& file, int* width = nullptr,
                                            int* height = nullptr) {
  start_test_images();
  vips::VImage image = to_rgb8(vips::VImage::new_from_file(file.string().c_str()));
  if (width) *width = image.width();
  if (height) *height = image.height();
  size_t size = 0;
  void* data = image.write_to_memory(&size);
  std::vector<std::uint8_t> pixels(static_cast<std::uint8_t*>(data),
                                   static_cast<std::uint8_t*>(data) + size);
  g_free(data);
  return pixels;
}

// The pixels of a screenshot region as 8-bit RGB, for comparing with a saved page.
inline std::vector<std::uint8_t> rgb_region(const Screenshot& shot, int left, int width) {
  const int bands = shot.layout == PixelLayout::RGB ? 3 : 4;
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = left; x < left + width; ++x) {
      const std::uint8_t* p = &shot.pixels[(size_t(y) * shot.width + x) * bands];
      if (shot.layout == PixelLayout::RGB) {
        pixels.insert(pixels.end(), {p[0], p[1], p[2]});
      } else {
        pixels.insert(pixels.end(), {p[2], p[1], p[0]});
      }
    }
  }
  return pixels;
}

}  // namespace folivex::test_support
