#pragma once

// The libvips work of the image module, shared with the tests that make images of their own.
// Every function throws vips::VError with libvips's text.

#include <vips/vips8>

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace folivex::images {

// A start-up that may run once only: every call gives what the first gave, nothing for success
// or the failure's text.
class StartOnce {
 public:
  explicit StartOnce(std::function<std::optional<std::string>()> start)
      : _start(std::move(start)) {}
  std::optional<std::string> operator()();

 private:
  std::function<std::optional<std::string>()> _start;
  std::once_flag _once;
  std::optional<std::string> _failure;
};

// Starts libvips with its operation cache off. Gives nothing on success, else libvips's text
// (which may be empty). vips_init marks libvips started before it can fail and succeeds on every
// later call, so a second try would run on a half-started libvips: a failure is given again to
// every later call.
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
