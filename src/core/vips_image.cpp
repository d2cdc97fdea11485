#include "core/vips_image.h"

#include <glib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/capture_service.h"
#include "core/errors.h"
#include "core/image_library.h"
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

}  // namespace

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

std::array<vips::VImage, 2> split_image(const vips::VImage& img, const std::string& order) {
  std::array<vips::VImage, 2> halves;
  const auto columns = CaptureService::split_columns(img.width(), order);
  for (std::size_t i = 0; i < halves.size(); ++i) {
    halves[i] = img.extract_area(columns[i].left, 0, columns[i].width, img.height());
  }
  return halves;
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
