#pragma once

#include <vips/vips8>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "core/screenshot.h"

namespace folivex {

// Starts libvips once, on first use, with its operation cache off so that a file changed
// on disk is never served from memory.
void ensure_image_library();

// A view of the screenshot's pixels as 8-bit RGB; `shot` must outlive the image.
vips::VImage image_from_screenshot(const Screenshot& shot);

// "画像を開けません: " with the file and the reason: the message of every input that cannot be
// read as an image.
std::string cannot_open_image(const std::filesystem::path& path, std::string_view reason);

// Opens an image file lazily (header now, pixels when used). Throws FileSystemError.
vips::VImage open_image(const std::filesystem::path& path);

// The same from the file's bytes, which must outlive the image; `path` names the file in errors.
vips::VImage open_image_bytes(std::span<const std::uint8_t> bytes,
                              const std::filesystem::path& path);

// Decodes every pixel once, so that damage anywhere in the file shows now and not while the
// image is used. Throws FileSystemError naming `path`.
void check_decodes(const vips::VImage& image, const std::filesystem::path& path);

// Any colour space, band count or depth to 3-band 8-bit RGB; alpha is dropped.
vips::VImage to_rgb8(vips::VImage image);

// Writes 8-bit RGB, non-interlaced PNG tuned for rendered pages. Throws FileSystemError.
void save_png(const vips::VImage& image, const std::filesystem::path& path);

// The same encoding into memory.
std::vector<unsigned char> encode_png(const vips::VImage& image);

}  // namespace folivex
