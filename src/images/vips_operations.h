#pragma once

// The libvips work of the image module, shared with the tests that make images of their own.
// Every function throws vips::VError with libvips's text.

#include <vips/vips8>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace folivex::images {

// Starts libvips with its operation cache off. Gives nothing on success, else libvips's text
// (which may be empty).
std::optional<std::string> start_vips();

// Opens an image file lazily (header now, pixels when used), by its name alone.
vips::VImage open_file(const std::string& path);

// The same from bytes that must outlive the image.
vips::VImage open_bytes(const unsigned char* data, std::size_t size);

// Any colour space, band count or depth to 3-band 8-bit RGB; alpha is dropped. Lazy: a damaged
// file fails when its pixels are used.
vips::VImage to_rgb8(vips::VImage image);

// `cover` scaled (Lanczos 3) to exactly `width`×`height` and centred on black `canvas_height`
// rows tall, decoded into memory.
vips::VImage cover_canvas(const vips::VImage& cover, int width, int height, int canvas_height);

// Writes 8-bit RGB, non-interlaced PNG tuned for rendered pages.
void save_png(const vips::VImage& image, const std::string& path);

// The same encoding into memory.
std::vector<unsigned char> encode_png(const vips::VImage& image);

}  // namespace folivex::images
