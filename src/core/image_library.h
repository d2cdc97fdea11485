#pragma once

#include <vips/vips8>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/screenshot.h"

namespace folivex {

// Starts libvips once, on first use, with its operation cache off so that a file changed
// on disk is never served from memory. Throws RunTimeError when libvips cannot start; the next
// call tries again.
void ensure_image_library();

// A library start-up that runs until it has once succeeded. `start` gives "" on success, else
// the reason it failed.
class LibraryStart {
 public:
  explicit LibraryStart(std::function<std::string()> start) : _start(std::move(start)) {}

  // Throws RunTimeError with the reason when the start fails.
  void ensure();

 private:
  std::function<std::string()> _start;
  std::mutex _mutex;
  bool _started = false;
};

// libvips's error text, which comes as several lines that name its internal operations, as
// one line with the reason alone (the operating system's, when it gave one).
std::string image_error_reason(const std::string& text);

// A view of the screenshot's pixels as 8-bit RGB; `shot` must outlive the image.
vips::VImage image_from_screenshot(const Screenshot& shot);

// "画像を開けません: " with the file and the reason: the message of every input that cannot be
// read as an image.
std::string cannot_open_image(const std::filesystem::path& path, std::string_view reason);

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

// The lead of every failure to use the cover.
inline constexpr const char* COVER_UNREADABLE = "表紙画像を読み込めません";

// The height of a cover `width`×`height` scaled to `page_width` (rounded half to even, at least
// one row), or nothing when that page would hold more than MAX_CAPTURE_PIXELS.
std::optional<int> scaled_cover_height(int width, int height, int page_width);

// Decodes the whole cover and checks that, scaled to `page_width`, it fits a page that a
// document writer takes at `screen_dpi`: what spoils the cover shows before a run, not after.
// Throws FileSystemError "表紙画像を読み込めません: <path>: <reason>".
void check_cover(const std::filesystem::path& path, int page_width, double screen_dpi);

// Writes 8-bit RGB, non-interlaced PNG tuned for rendered pages. Throws FileSystemError.
void save_png(const vips::VImage& image, const std::filesystem::path& path);

// The same encoding into memory.
std::vector<unsigned char> encode_png(const vips::VImage& image);

}  // namespace folivex
