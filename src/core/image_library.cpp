#include "core/image_library.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/document_writer.h"
#include "core/errors.h"
#include "core/models.h"
#include "core/paths.h"

namespace folivex {
namespace {

// Text pages compress about as well without PNG filters, at half the time; level 1 trades
// about 10 % size for twice the speed of zlib's default.
vips::VOption* png_options() {
  return vips::VImage::option()
      ->set("compression", 1)
      ->set("filter", VIPS_FOREIGN_PNG_FILTER_NONE)
      ->set("interlace", false)
      ->set("strip", true);
}

std::string image_error(const vips::VError& error) {
  return image_error_reason(error.what());
}

std::string trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// "vips2png: unable to write" names an internal operation: the part after it is the message.
std::string_view without_operation_name(std::string_view line) {
  const std::size_t colon = line.find(": ");
  if (colon == std::string_view::npos || colon == 0) return line;
  for (const char c : line.substr(0, colon)) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return line;
  }
  return line.substr(colon + 2);
}

}  // namespace

void LibraryStart::ensure() {
  const std::lock_guard lock(_mutex);
  if (_started) return;
  const std::string failure = _start();
  if (!failure.empty()) throw RunTimeError("画像ライブラリ（libvips）を開始できません: " + failure);
  _started = true;
}

void ensure_image_library() {
  static LibraryStart library([]() -> std::string {
    if (VIPS_INIT("folivex") != 0) {
      std::string reason = image_error_reason(vips_error_buffer());
      vips_error_clear();
      return reason.empty() ? "初期化に失敗しました" : reason;
    }
    vips_cache_set_max(0);
    return "";
  });
  library.ensure();
}

std::string image_error_reason(const std::string& text) {
  // The operating system's reason, when libvips passed one on ("unix error: No space left on
  // device"); libvips's own "Unknown error -1" says nothing.
  static constexpr std::string_view SYSTEM_PREFIXES[] = {"unix error: ", "windows error: "};
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = trimmed(std::string_view(text).substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    for (const std::string_view prefix : SYSTEM_PREFIXES) {
      if (line.starts_with(prefix)) {
        const std::string reason = trimmed(std::string_view(line).substr(prefix.size()));
        if (!reason.empty() && !reason.starts_with("Unknown error")) return reason;
      }
    }
    lines.push_back(line);
  }
  // Otherwise libvips's first account, which is the nearest to the cause.
  for (const std::string& line : lines) {
    const bool system =
        line.starts_with(SYSTEM_PREFIXES[0]) || line.starts_with(SYSTEM_PREFIXES[1]);
    if (!system) return trimmed(without_operation_name(line));
  }
  return lines.empty() ? std::string() : lines.front();
}

vips::VImage image_from_screenshot(const Screenshot& shot) {
  ensure_image_library();
  vips::VImage image;
  if (shot.layout == PixelLayout::RGB) {
    image = vips::VImage::new_from_memory(const_cast<std::uint8_t*>(shot.pixels.data()),
                                          shot.pixels.size(), shot.width, shot.height, 3,
                                          VIPS_FORMAT_UCHAR);
  } else {
    // One pass in place of three band extractions and two joins, which copy byte by byte.
    std::vector<std::uint8_t> rgb(shot.pixels.size() / 4 * 3);
    for (std::size_t in = 0, out = 0; out < rgb.size(); in += 4, out += 3) {
      rgb[out] = shot.pixels[in + 2];
      rgb[out + 1] = shot.pixels[in + 1];
      rgb[out + 2] = shot.pixels[in];
    }
    VipsImage* copy = vips_image_new_from_memory_copy(rgb.data(), rgb.size(), shot.width,
                                                      shot.height, 3, VIPS_FORMAT_UCHAR);
    if (!copy) throw vips::VError();
    image = vips::VImage(copy);
  }
  return image.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

std::string cannot_open_image(const std::filesystem::path& path, std::string_view reason) {
  return "画像を開けません: " + path_to_utf8(path) + ": " + std::string(reason);
}

vips::VImage open_image(const std::filesystem::path& path, const char* lead) {
  ensure_image_library();
  try {
    // A source opens the file by its name alone; new_from_file would read "x[...]" as options.
    // Made first: the options would leak if opening the file threw after they were made.
    const vips::VSource source = vips::VSource::new_from_file(path_to_utf8(path).c_str());
    return vips::VImage::new_from_source(
        source, "",
        vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail", true));
  } catch (const vips::VError& error) {
    throw FileSystemError(std::string(lead) + ": " + path_to_utf8(path) + ": " +
                          image_error(error));
  }
}

vips::VImage open_image_bytes(std::span<const std::uint8_t> bytes,
                              const std::filesystem::path& path) {
  ensure_image_library();
  try {
    return vips::VImage::new_from_buffer(
        bytes.data(), bytes.size(), "",
        vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail", true));
  } catch (const vips::VError& error) {
    throw FileSystemError(cannot_open_image(path, image_error(error)));
  }
}

void check_decodes(const vips::VImage& image, const std::filesystem::path& path) {
  try {
    image.avg();
  } catch (const vips::VError& error) {
    throw FileSystemError(cannot_open_image(path, image_error(error)));
  }
}

vips::VImage to_rgb8(vips::VImage image) {
  if (image.interpretation() != VIPS_INTERPRETATION_sRGB || image.format() != VIPS_FORMAT_UCHAR) {
    image = image.colourspace(VIPS_INTERPRETATION_sRGB);
  }
  if (image.bands() > 3) image = image.extract_band(0, vips::VImage::option()->set("n", 3));
  if (image.bands() == 1) image = vips::VImage::bandjoin({image, image, image});
  if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
  return image;
}

std::optional<int> scaled_cover_height(int width, int height, int page_width) {
  // The product first, then one division; nearbyint rounds halves to even.
  const double exact = static_cast<double>(static_cast<std::int64_t>(height) * page_width) /
                       static_cast<double>(width);
  if (!(exact * page_width <= static_cast<double>(MAX_CAPTURE_PIXELS))) return std::nullopt;
  return std::max(1, static_cast<int>(std::nearbyint(exact)));
}

void check_cover(const std::filesystem::path& path, int page_width, double screen_dpi) {
  const auto unreadable = [&path](const std::string& reason) {
    return FileSystemError(std::string(COVER_UNREADABLE) + ": " + path_to_utf8(path) + ": " +
                           reason);
  };
  const vips::VImage cover = open_image(path, COVER_UNREADABLE);
  const std::optional<int> height = scaled_cover_height(cover.width(), cover.height(), page_width);
  if (!height || *height / screen_dpi > MAX_PAGE_INCHES) {
    throw unreadable("縦に長すぎて表紙にできません");
  }
  try {
    to_rgb8(cover).avg();
  } catch (const vips::VError& error) {
    throw unreadable(image_error(error));
  }
}

void save_png(const vips::VImage& image, const std::filesystem::path& path) {
  try {
    image.pngsave(path_to_utf8(path).c_str(), png_options());
  } catch (const vips::VError& error) {
    throw FileSystemError("画像を保存できません: " + path_to_utf8(path) + ": " +
                          image_error(error));
  }
}

std::vector<unsigned char> encode_png(const vips::VImage& image) {
  void* data = nullptr;
  size_t size = 0;
  try {
    image.write_to_buffer(".png", &data, &size, png_options());
  } catch (const vips::VError& error) {
    throw FileSystemError("画像を変換できません: " + image_error(error));
  }
  std::vector<unsigned char> bytes(static_cast<unsigned char*>(data),
                                   static_cast<unsigned char*>(data) + size);
  g_free(data);
  return bytes;
}

}  // namespace folivex
