#include "images/vips_operations.h"

#include <glib.h>

#include <algorithm>
#include <utility>

namespace folivex::images {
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

vips::VOption* sequential_options() {
  return vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail", true);
}

}  // namespace

std::optional<std::string> StartOnce::operator()() {
  std::call_once(_once, [this] { _failure = _start(); });
  return _failure;
}

std::optional<std::string> start_vips() {
  static StartOnce start([]() -> std::optional<std::string> {
    if (VIPS_INIT("folivex") != 0) {
      std::string reason = vips_error_buffer();
      vips_error_clear();
      return reason;
    }
    vips_cache_set_max(0);
    return std::nullopt;
  });
  return start();
}

vips::VImage open_file(const std::string& path) {
  // A source opens the file by its name alone; new_from_file would read "x[...]" as options.
  // Made first: the options would leak if opening the file threw after they were made.
  const vips::VSource source = vips::VSource::new_from_file(path.c_str());
  return vips::VImage::new_from_source(source, "", sequential_options());
}

vips::VImage open_bytes(const unsigned char* data, std::size_t size) {
  return vips::VImage::new_from_buffer(data, size, "", sequential_options());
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

vips::VImage cover_canvas(const vips::VImage& cover, int width, int height, int canvas_height) {
  vips::VImage scaled =
      cover.resize(static_cast<double>(width) / cover.width(),
                   vips::VImage::option()
                       ->set("vscale", static_cast<double>(height) / cover.height())
                       ->set("kernel", VIPS_KERNEL_LANCZOS3));
  // resize rounds its output size; pin it to the exact page size.
  if (scaled.width() != width || scaled.height() != height) {
    scaled =
        scaled.embed(0, 0, width, height, vips::VImage::option()->set("extend", VIPS_EXTEND_COPY));
  }
  // Decoded here, page-sized, so that a damaged cover fails as the cover's fault and not
  // later as a failure to write it.
  return scaled
      .embed(0, (canvas_height - height) / 2, width, canvas_height,
             vips::VImage::option()->set("extend", VIPS_EXTEND_BLACK))
      .copy_memory();
}

void save_png(const vips::VImage& image, const std::string& path) {
  image.pngsave(path.c_str(), png_options());
}

std::vector<unsigned char> encode_png(const vips::VImage& image) {
  void* data = nullptr;
  size_t size = 0;
  image.write_to_buffer(".png", &data, &size, png_options());
  std::vector<unsigned char> bytes(static_cast<unsigned char*>(data),
                                   static_cast<unsigned char*>(data) + size);
  g_free(data);
  return bytes;
}

}  // namespace folivex::images
