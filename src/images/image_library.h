#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/models.h"

namespace folivex {

// The program's image work. libvips does it in the image module (images/module_loader.h), which
// is loaded on the first call that needs it: a run without a cover or other images to convert
// never loads libvips.

// Loads the image module and starts libvips in it, once. Throws RunTimeError naming the module
// when it cannot be loaded, or when libvips cannot start; the next call tries again.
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

// "画像を開けません: " with the file and the reason: the message of every input that cannot be
// read as an image.
std::string cannot_open_image(const std::filesystem::path& path, std::string_view reason);

// The lead of every failure to use the cover.
inline constexpr const char* COVER_UNREADABLE = "表紙画像を読み込めません";

// The height of a cover `width`×`height` scaled to `page_width` (rounded half to even, at least
// one row), or nothing when that page would hold more than MAX_CAPTURE_PIXELS.
std::optional<int> scaled_cover_height(int width, int height, int page_width);

// Decodes the whole cover and checks that, scaled to `page_width`, it fits a page that a
// document writer takes at `screen_dpi`: what spoils the cover shows before a run, not after.
// Throws FileSystemError "表紙画像を読み込めません: <path>: <reason>".
void check_cover(const std::filesystem::path& path, int page_width, double screen_dpi);

// Writes "cover.png" into `temp`: the cover scaled to the page width and centred on black
// as tall as the capture rectangle. Gives its path.
std::filesystem::path prepare_cover(const Settings& settings, const std::filesystem::path& temp);

// An image's size in pixels.
struct ImageSize {
  int width = 0;
  int height = 0;
  bool operator==(const ImageSize&) const = default;
};

// The size of the image in a file, from its header. Throws FileSystemError "画像を開けません:
// <path>: <reason>".
ImageSize image_file_size(const std::filesystem::path& path);

// Runs on an image's size, read from its header, before its pixels are decoded; throws to stop.
using SizeCheck = std::function<void(ImageSize size)>;

// Decodes every pixel of the image file's `bytes` once, so that damage anywhere in it shows now.
// Gives its size. Throws FileSystemError naming `path`.
ImageSize check_image_decodes(std::span<const std::uint8_t> bytes,
                              const std::filesystem::path& path, const SizeCheck& check_size);

// The image file's `bytes` as an 8-bit RGB PNG. Throws FileSystemError naming `path`.
std::vector<unsigned char> image_as_rgb_png(std::span<const std::uint8_t> bytes,
                                            const std::filesystem::path& path,
                                            const SizeCheck& check_size = {});

}  // namespace folivex
