#pragma once

// libvips's images for the image library and its tests; core only. Callers above core use
// core/image_library.h, which names no libvips type.

#include <vips/vips8>

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/image_library.h"
#include "core/screenshot.h"

namespace folivex {

// A view of the screenshot's pixels as 8-bit RGB; `shot` must outlive the image.
vips::VImage image_from_screenshot(const Screenshot& shot);

// Opens an image file lazily (header now, pixels when used). The name is taken as it is, not
// read for load options in "[...]". Throws FileSystemError "<lead>: <path>: <reason>".
vips::VImage open_image(const std::filesystem::path& path, const char* lead = "画像を開けません");

// The same from the file's bytes, which must outlive the image; `path` names the file in errors.
vips::VImage open_image_bytes(std::span<const std::uint8_t> bytes,
                              const std::filesystem::path& path);

// Decodes every pixel once, so that damage anywhere in the file shows now and not while the
// image is used. Throws FileSystemError naming `path`.
void check_decodes(const vips::VImage& image, const std::filesystem::path& path);

// Any colour space, band count or depth to 3-band 8-bit RGB; alpha is dropped. Lazy: a damaged
// file fails when its pixels are used.
vips::VImage to_rgb8(vips::VImage image);

// The two halves of a spread in page order: right then left for "右→左", else left then
// right. The right half is the wider one when the width is odd.
std::array<vips::VImage, 2> split_image(const vips::VImage& img, const std::string& order);

// Writes 8-bit RGB, non-interlaced PNG tuned for rendered pages. Throws FileSystemError.
void save_png(const vips::VImage& image, const std::filesystem::path& path);

// The same encoding into memory.
std::vector<unsigned char> encode_png(const vips::VImage& image);

}  // namespace folivex
