#include "core/image_library.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/document_writer.h"
#include "core/errors.h"
#include "core/models.h"
#include "core/paths.h"
#include "core/vips_image.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;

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

// Image work that no step put into words still leaves as one of the program's errors.
RunTimeError image_work_failed(const vips::VError& error) {
  return RunTimeError("画像を処理できません: " + image_error(error));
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

std::string cannot_open_image(const std::filesystem::path& path, std::string_view reason) {
  return "画像を開けません: " + path_to_utf8(path) + ": " + std::string(reason);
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

fs::path prepare_cover(const Settings& settings, const fs::path& temp) {
  const int width = settings.page_width();
  const int area_height = static_cast<int>(settings.coords.value().height());
  const auto unreadable = [&settings](const std::string& reason) {
    return FileSystemError(std::string(COVER_UNREADABLE) + ": " + settings.cover_path + ": " +
                           reason);
  };

  vips::VImage canvas;
  try {
    const vips::VImage cover =
        to_rgb8(open_image(path_from_utf8(settings.cover_path), COVER_UNREADABLE));
    const std::optional<int> rows = scaled_cover_height(cover.width(), cover.height(), width);
    if (!rows) throw unreadable("縦に長すぎて表紙にできません");
    const int scaled_height = *rows;
    const int canvas_height = std::max(area_height, scaled_height);
    vips::VImage scaled =
        cover.resize(static_cast<double>(width) / cover.width(),
                     vips::VImage::option()
                         ->set("vscale", static_cast<double>(scaled_height) / cover.height())
                         ->set("kernel", VIPS_KERNEL_LANCZOS3));
    // resize rounds its output size; pin it to the exact page size.
    if (scaled.width() != width || scaled.height() != scaled_height) {
      scaled = scaled.embed(0, 0, width, scaled_height,
                            vips::VImage::option()->set("extend", VIPS_EXTEND_COPY));
    }
    // Decoded here, page-sized, so that a damaged cover fails as the cover's fault and not
    // later as a failure to write cover.png.
    canvas = scaled
                 .embed(0, (canvas_height - scaled_height) / 2, width, canvas_height,
                        vips::VImage::option()->set("extend", VIPS_EXTEND_BLACK))
                 .copy_memory();
  } catch (const vips::VError& error) {
    throw unreadable(image_error(error));
  }

  const fs::path file = temp / "cover.png";
  try {
    save_png(canvas, file);
  } catch (...) {
    // No partial cover.png stays behind.
    std::error_code ignored;
    fs::remove(file, ignored);
    throw;
  }
  return file;
}

ImageSize image_file_size(const fs::path& path) {
  try {
    const vips::VImage image = open_image(path);
    return ImageSize{image.width(), image.height()};
  } catch (const vips::VError& error) {
    throw image_work_failed(error);
  }
}

ImageSize check_image_decodes(std::span<const std::uint8_t> bytes, const fs::path& path,
                              const SizeCheck& check_size) {
  try {
    const vips::VImage image = open_image_bytes(bytes, path);
    const ImageSize size{image.width(), image.height()};
    check_size(size);
    check_decodes(image, path);
    return size;
  } catch (const vips::VError& error) {
    throw image_work_failed(error);
  }
}

std::vector<unsigned char> image_as_rgb_png(std::span<const std::uint8_t> bytes,
                                            const fs::path& path, const SizeCheck& check_size) {
  try {
    const vips::VImage image = to_rgb8(open_image_bytes(bytes, path));
    if (check_size) check_size(ImageSize{image.width(), image.height()});
    try {
      return encode_png(image);
    } catch (const FileSystemError& error) {
      throw FileSystemError(cannot_open_image(path, error.what()));
    }
  } catch (const vips::VError& error) {
    throw image_work_failed(error);
  }
}

}  // namespace folivex
