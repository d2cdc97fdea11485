#include "images/module_loader.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/errors.h"
#include "core/paths.h"
#include "images/image_library.h"
#include "images/shared_library.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;

// Throws the failure that `result` and `failure` report, its text released.
void check(const FolivexImageModule& entries, int result, FolivexImageFailure& failure) {
  if (result == FOLIVEX_IMAGE_OK) return;
  ImageModuleFailure thrown{result, failure.message ? failure.message : ""};
  if (failure.message) entries.release_text(failure.message);
  throw thrown;
}

RunTimeError cannot_load(const fs::path& path, const std::string& reason) {
  return RunTimeError("画像モジュールを読み込めません: " + path_to_utf8(path) + ": " + reason);
}

std::atomic<bool> loaded{false};

}  // namespace

ImageModule::Image::Image(const FolivexImageModule& entries, FolivexImage* image)
    : _image(image, entries.close) {
  entries.size(image, &_width, &_height);
}

void ImageModule::start() const {
  FolivexImageFailure failure{};
  check(*_entries, _entries->start(&failure), failure);
}

ImageModule::Image ImageModule::open_file(const fs::path& path) const {
  FolivexImage* image = nullptr;
  FolivexImageFailure failure{};
  check(*_entries, _entries->open_file(path_to_utf8(path).c_str(), &image, &failure), failure);
  return Image(*_entries, image);
}

ImageModule::Image ImageModule::open_bytes(std::span<const std::uint8_t> bytes) const {
  FolivexImage* image = nullptr;
  FolivexImageFailure failure{};
  check(*_entries, _entries->open_bytes(bytes.data(), bytes.size(), &image, &failure), failure);
  return Image(*_entries, image);
}

void ImageModule::decode(const Image& image, bool as_rgb8) const {
  FolivexImageFailure failure{};
  check(*_entries, _entries->decode(image._image.get(), as_rgb8 ? 1 : 0, &failure), failure);
}

std::vector<unsigned char> ImageModule::rgb_png(const Image& image) const {
  FolivexImageBytes png{};
  FolivexImageFailure failure{};
  check(*_entries, _entries->rgb_png(image._image.get(), &png, &failure), failure);
  const std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(png.data,
                                                                       _entries->release_bytes);
  return std::vector<unsigned char>(png.data, png.data + png.size);
}

void ImageModule::save_cover(const Image& image, int width, int height, int canvas_height,
                             const fs::path& path) const {
  FolivexImageFailure failure{};
  check(*_entries,
        _entries->save_cover(image._image.get(), width, height, canvas_height,
                             path_to_utf8(path).c_str(), &failure),
        failure);
}

ImageModule load_image_module(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) throw cannot_load(path, "ファイルがありません");
  std::optional<SharedLibrary> library;
  try {
    library = SharedLibrary::load(path);
  } catch (const LibraryLoadError& failure) {
    throw cannot_load(path, failure.what());
  }
  const auto entry =
      reinterpret_cast<FolivexImageModuleEntry>(library->symbol(FOLIVEX_IMAGE_MODULE_ENTRY));
  if (!entry) throw cannot_load(path, std::string(FOLIVEX_IMAGE_MODULE_ENTRY) + " がありません");
  const FolivexImageModule* entries = entry();
  if (!entries || entries->version != FOLIVEX_IMAGE_MODULE_VERSION) {
    throw cannot_load(path, "このプログラムと版が合いません");
  }
  // Read only once the version says the table has the field.
  if (entries->table_size < sizeof(FolivexImageModule)) {
    throw cannot_load(path, "入口の表が短すぎます（" + std::to_string(entries->table_size) +
                                " バイト、このプログラムには " +
                                std::to_string(sizeof(FolivexImageModule)) + " バイト必要です）");
  }
  return ImageModule(*entries);
}

const ImageModule& image_module() {
  static std::mutex mutex;
  static std::optional<ImageModule> module;
  static LibraryStart start([]() -> std::string {
    try {
      module->start();
    } catch (const ImageModuleFailure& failure) {
      const std::string reason = image_error_reason(failure.text);
      return reason.empty() ? "初期化に失敗しました" : reason;
    }
    return "";
  });
  const std::lock_guard lock(mutex);
  if (!module) {
    fs::path folder;
    try {
      folder = module_folder();
    } catch (const LibraryLoadError& failure) {
      throw cannot_load(path_from_utf8(FOLIVEX_IMAGE_MODULE_FILE), failure.what());
    }
    module = load_image_module(folder / path_from_utf8(FOLIVEX_IMAGE_MODULE_FILE));
    loaded = true;
  }
  start.ensure();
  return *module;
}

bool image_module_loaded() {
  return loaded;
}

}  // namespace folivex
