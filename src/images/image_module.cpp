// The image module's entry table: libvips's work behind plain C entries. Nothing thrown in
// here leaves it; every failure becomes a kind and libvips's text.

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "images/module_abi.h"
#include "images/vips_operations.h"

struct FolivexImage {
  vips::VImage image;
};

namespace folivex::images {
namespace {

// A copy the program releases with release_text; null when even that cannot be allocated.
char* text_copy(const char* text) {
  const std::size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

int failed(FolivexImageFailure* failure, int kind, const char* text) {
  failure->kind = kind;
  failure->message = text_copy(text);
  return kind;
}

int succeeded(FolivexImageFailure* failure) {
  failure->kind = FOLIVEX_IMAGE_OK;
  failure->message = nullptr;
  return FOLIVEX_IMAGE_OK;
}

// Runs `work`; libvips's failures become `kind`, any other one FOLIVEX_IMAGE_FAILED.
template <typename Work>
int guarded(FolivexImageFailure* failure, int kind, Work&& work) {
  try {
    work();
    return succeeded(failure);
  } catch (const vips::VError& error) {
    return failed(failure, kind, error.what());
  } catch (const std::bad_alloc&) {
    return failed(failure, FOLIVEX_IMAGE_FAILED, "out of memory");
  } catch (const std::exception& error) {
    return failed(failure, FOLIVEX_IMAGE_FAILED, error.what());
  } catch (...) {
    return failed(failure, FOLIVEX_IMAGE_FAILED, "unknown failure");
  }
}

int start(FolivexImageFailure* failure) {
  std::optional<std::string> reason;
  const int result = guarded(failure, FOLIVEX_IMAGE_FAILED, [&] { reason = start_vips(); });
  if (result != FOLIVEX_IMAGE_OK || !reason) return result;
  return failed(failure, FOLIVEX_IMAGE_FAILED, reason->c_str());
}

// Hands the opened image over as a new FolivexImage.
template <typename Open>
int opened(FolivexImage** image, FolivexImageFailure* failure, Open&& open) {
  *image = nullptr;
  return guarded(failure, FOLIVEX_IMAGE_UNREADABLE, [&] { *image = new FolivexImage{open()}; });
}

int open_file_entry(const char* path, FolivexImage** image, FolivexImageFailure* failure) {
  return opened(image, failure, [path] { return open_file(path); });
}

int open_bytes_entry(const unsigned char* data, size_t size, FolivexImage** image,
                     FolivexImageFailure* failure) {
  return opened(image, failure, [data, size] { return open_bytes(data, size); });
}

void size(const FolivexImage* image, int* width, int* height) {
  *width = image->image.width();
  *height = image->image.height();
}

int decode(const FolivexImage* image, int as_rgb8, FolivexImageFailure* failure) {
  return guarded(failure, FOLIVEX_IMAGE_UNREADABLE,
                 [&] { (as_rgb8 ? to_rgb8(image->image) : image->image).avg(); });
}

int rgb_png(const FolivexImage* image, FolivexImageBytes* png, FolivexImageFailure* failure) {
  *png = FolivexImageBytes{nullptr, 0};
  vips::VImage rgb;
  if (const int result =
          guarded(failure, FOLIVEX_IMAGE_FAILED, [&] { rgb = to_rgb8(image->image); })) {
    return result;
  }
  return guarded(failure, FOLIVEX_IMAGE_UNWRITABLE, [&] {
    const std::vector<unsigned char> bytes = encode_png(rgb);
    auto* data = static_cast<unsigned char*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (!data) throw std::bad_alloc();
    std::memcpy(data, bytes.data(), bytes.size());
    *png = FolivexImageBytes{data, bytes.size()};
  });
}

int save_cover(const FolivexImage* image, int width, int height, int canvas_height,
               const char* path, FolivexImageFailure* failure) {
  vips::VImage canvas;
  if (const int result = guarded(failure, FOLIVEX_IMAGE_UNREADABLE, [&] {
        canvas = cover_canvas(to_rgb8(image->image), width, height, canvas_height);
      })) {
    return result;
  }
  return guarded(failure, FOLIVEX_IMAGE_UNWRITABLE, [&] { save_png(canvas, path); });
}

void close_image(FolivexImage* image) {
  delete image;
}

void release_text(char* text) {
  std::free(text);
}

void release_bytes(unsigned char* data) {
  std::free(data);
}

constexpr FolivexImageModule MODULE{
    .version = FOLIVEX_IMAGE_MODULE_VERSION,
    .table_size = sizeof(FolivexImageModule),
    .start = start,
    .open_file = open_file_entry,
    .open_bytes = open_bytes_entry,
    .size = size,
    .decode = decode,
    .rgb_png = rgb_png,
    .save_cover = save_cover,
    .close = close_image,
    .release_text = release_text,
    .release_bytes = release_bytes,
};

}  // namespace
}  // namespace folivex::images

const FolivexImageModule* folivex_image_module() {
  return &folivex::images::MODULE;
}
