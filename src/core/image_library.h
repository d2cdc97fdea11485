#pragma once

#include <vips/vips8>

#include <filesystem>

#include "core/screenshot.h"

namespace folivex {

// Starts libvips once, on first use, with its operation cache off so that a file changed
// on disk is never served from memory.
void ensure_image_library();

// A view of the screenshot's pixels as 8-bit RGB; `shot` must outlive the image.
vips::VImage image_from_screenshot(const Screenshot& shot);

// Opens an image file lazily (header now, pixels when used). Throws FileSystemError.
vips::VImage open_image(const std::filesystem::path& path);

// Any colour space, band count or depth to 3-band 8-bit RGB; alpha is dropped.
vips::VImage to_rgb8(vips::VImage image);

// Writes 8-bit RGB, non-interlaced PNG tuned for rendered pages. Throws FileSystemError.
void save_png(const vips::VImage& image, const std::filesystem::path& path);

// The same encoding into memory.
std::vector<unsigned char> encode_png(const vips::VImage& image);

}  // namespace folivex
