#pragma once

// The program's side of the image module (images/module_abi.h): loading it on first use and
// its entries as C++. Only images uses it; callers outside use images/image_library.h.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "images/module_abi.h"

namespace folivex {

// A failure the module reported: its kind (FolivexImageFailureKind) and libvips's text.
struct ImageModuleFailure {
  int kind = FOLIVEX_IMAGE_FAILED;
  std::string text;
};

// The module's entries. Each throws ImageModuleFailure when the module reports one.
class ImageModule {
 public:
  explicit ImageModule(const FolivexImageModule& entries) : _entries(&entries) {}

  // An image the module opened, closed with this object.
  class Image {
   public:
    int width() const { return _width; }
    int height() const { return _height; }

   private:
    friend class ImageModule;
    Image(const FolivexImageModule& entries, FolivexImage* image);
    std::unique_ptr<FolivexImage, void (*)(FolivexImage*)> _image;
    int _width = 0;
    int _height = 0;
  };

  // Starts libvips in the module; may be called again after a failure.
  void start() const;
  Image open_file(const std::filesystem::path& path) const;
  // `bytes` must outlive the image.
  Image open_bytes(std::span<const std::uint8_t> bytes) const;
  void decode(const Image& image, bool as_rgb8) const;
  std::vector<unsigned char> rgb_png(const Image& image) const;
  void save_cover(const Image& image, int width, int height, int canvas_height,
                  const std::filesystem::path& path) const;

 private:
  const FolivexImageModule* _entries;
};

// Loads the module at `path` and checks its entry table. Throws RunTimeError
// "画像モジュールを読み込めません: <path>: <reason>".
ImageModule load_image_module(const std::filesystem::path& path);

// The installed module, loaded and started on its first use; after a failure the next call
// tries again. Throws RunTimeError naming the module, or libvips's failure to start.
const ImageModule& image_module();

// Whether image_module() has loaded the module in this process.
bool image_module_loaded();

}  // namespace folivex
