#pragma once

// libvips in the test process itself, for the images the tests make and read back; the
// program's own image work goes through the image module.

#include <vips/vips8>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "core/screenshot.h"
#include "images/vips_operations.h"

namespace folivex {

using images::to_rgb8;

// Starts libvips in this process once.
inline void start_test_images() {
  static const bool started = [] {
    if (images::start_vips()) throw std::runtime_error("libvips does not start");
    return true;
  }();
  (void)started;
}

// The screenshot's pixels as an 8-bit sRGB image, in memory.
inline vips::VImage image_from_screenshot(const Screenshot& shot) {
  start_test_images();
  const int bands = shot.layout == PixelLayout::RGB ? 3 : 4;
  std::vector<std::uint8_t> rgb;
  rgb.reserve(shot.pixels.size() / bands * 3);
  for (std::size_t at = 0; at < shot.pixels.size(); at += bands) {
    if (shot.layout == PixelLayout::RGB) {
      rgb.insert(rgb.end(), {shot.pixels[at], shot.pixels[at + 1], shot.pixels[at + 2]});
    } else {
      rgb.insert(rgb.end(), {shot.pixels[at + 2], shot.pixels[at + 1], shot.pixels[at]});
    }
  }
  VipsImage* copy = vips_image_new_from_memory_copy(rgb.data(), rgb.size(), shot.width, shot.height,
                                                    3, VIPS_FORMAT_UCHAR);
  if (!copy) throw vips::VError();
  return vips::VImage(copy).copy(
      vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Saves as the image module saves a cover: 8-bit RGB PNG, unfiltered.
inline void save_png(const vips::VImage& image, const std::filesystem::path& file) {
  start_test_images();
  images::save_png(image, file.string());
}

}  // namespace folivex
