#include "core/image_library.h"

#include <glib.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "core/errors.h"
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
  std::string text = error.what();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

void ensure_image_library() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (VIPS_INIT("folivex") != 0) vips_error_exit("libvips could not start");
    vips_cache_set_max(0);
  });
}

vips::VImage image_from_screenshot(const Screenshot& shot) {
  ensure_image_library();
  const int bands = shot.layout == PixelLayout::RGB ? 3 : 4;
  vips::VImage image = vips::VImage::new_from_memory(const_cast<std::uint8_t*>(shot.pixels.data()),
                                                     shot.pixels.size(), shot.width, shot.height,
                                                     bands, VIPS_FORMAT_UCHAR);
  if (shot.layout == PixelLayout::BGRX) {
    image = image.extract_band(2).bandjoin(image.extract_band(1)).bandjoin(image.extract_band(0));
  }
  return image.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

std::string cannot_open_image(const std::filesystem::path& path, std::string_view reason) {
  return "画像を開けません: " + path_to_utf8(path) + ": " + std::string(reason);
}

vips::VImage open_image(const std::filesystem::path& path) {
  ensure_image_library();
  try {
    return vips::VImage::new_from_file(
        path_to_utf8(path).c_str(),
        vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail", true));
  } catch (const vips::VError& error) {
    throw FileSystemError(cannot_open_image(path, image_error(error)));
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
