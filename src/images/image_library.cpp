#include "images/image_library.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/errors.h"
#include "core/models.h"
#include "core/paths.h"
#include "images/module_loader.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;

std::string image_error(const ImageModuleFailure& failure) {
  return image_error_reason(failure.text);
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

// Throws FileSystemError "<lead>: <path>: <reason>" when the file cannot be opened.
ImageModule::Image open_image(const ImageModule& images, const fs::path& path, const char* lead) {
  try {
    return images.open_file(path);
  } catch (const ImageModuleFailure& failure) {
    throw FileSystemError(std::string(lead) + ": " + path_to_utf8(path) + ": " +
                          image_error(failure));
  }
}

ImageModule::Image open_image_bytes(const ImageModule& images, std::span<const std::uint8_t> bytes,
                                    const fs::path& path) {
  try {
    return images.open_bytes(bytes);
  } catch (const ImageModuleFailure& failure) {
    throw FileSystemError(cannot_open_image(path, image_error(failure)));
  }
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
  image_module();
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
  const ImageModule& images = image_module();
  const ImageModule::Image cover = open_image(images, path, COVER_UNREADABLE);
  const std::optional<int> height = scaled_cover_height(cover.width(), cover.height(), page_width);
  if (!height || *height / screen_dpi > MAX_PAGE_INCHES) {
    throw unreadable("縦に長すぎて表紙にできません");
  }
  try {
    images.decode(cover, true);
  } catch (const ImageModuleFailure& failure) {
    throw unreadable(image_error(failure));
  }
}

fs::path prepare_cover(const Settings& settings, const fs::path& temp) {
  const int width = settings.page_width();
  const int area_height = static_cast<int>(settings.coords.value().height());
  const auto unreadable = [&settings](const std::string& reason) {
    return FileSystemError(std::string(COVER_UNREADABLE) + ": " + settings.cover_path + ": " +
                           reason);
  };
  const ImageModule& images = image_module();
  const ImageModule::Image cover =
      open_image(images, path_from_utf8(settings.cover_path), COVER_UNREADABLE);
  const std::optional<int> rows = scaled_cover_height(cover.width(), cover.height(), width);
  if (!rows) throw unreadable("縦に長すぎて表紙にできません");
  const int canvas_height = std::max(area_height, *rows);

  const fs::path file = temp / "cover.png";
  try {
    images.save_cover(cover, width, *rows, canvas_height, file);
  } catch (const ImageModuleFailure& failure) {
    // A damaged cover fails as the cover's fault, not as a failure to write cover.png.
    if (failure.kind != FOLIVEX_IMAGE_UNWRITABLE) throw unreadable(image_error(failure));
    // No partial cover.png stays behind.
    std::error_code ignored;
    fs::remove(file, ignored);
    throw FileSystemError("画像を保存できません: " + path_to_utf8(file) + ": " +
                          image_error(failure));
  }
  return file;
}

ImageSize image_file_size(const fs::path& path) {
  const ImageModule::Image image = open_image(image_module(), path, "画像を開けません");
  return ImageSize{image.width(), image.height()};
}

ImageSize check_image_decodes(std::span<const std::uint8_t> bytes, const fs::path& path,
                              const SizeCheck& check_size) {
  const ImageModule& images = image_module();
  const ImageModule::Image image = open_image_bytes(images, bytes, path);
  const ImageSize size{image.width(), image.height()};
  check_size(size);
  try {
    images.decode(image, false);
  } catch (const ImageModuleFailure& failure) {
    throw FileSystemError(cannot_open_image(path, image_error(failure)));
  }
  return size;
}

std::vector<unsigned char> image_as_rgb_png(std::span<const std::uint8_t> bytes,
                                            const fs::path& path, const SizeCheck& check_size) {
  const ImageModule& images = image_module();
  const ImageModule::Image image = open_image_bytes(images, bytes, path);
  if (check_size) check_size(ImageSize{image.width(), image.height()});
  try {
    return images.rgb_png(image);
  } catch (const ImageModuleFailure& failure) {
    if (failure.kind == FOLIVEX_IMAGE_UNWRITABLE) {
      throw FileSystemError(
          cannot_open_image(path, "画像を変換できません: " + image_error(failure)));
    }
    // Image work that no step put into words still leaves as one of the program's errors.
    throw RunTimeError("画像を処理できません: " + image_error(failure));
  }
}

}  // namespace folivex
