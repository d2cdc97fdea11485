// Saves raw 8-bit RGB pages read from standard input as PNG files named as a capture run names
// them, with the encoding a capture run uses.
// Usage: make_pages FOLDER WIDTH HEIGHT COUNT < pages.rgb
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "core/models.h"
#include "core/paths.h"
#include "core/screenshot.h"
#include "pdf/page_png.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s FOLDER WIDTH HEIGHT COUNT < pages.rgb\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = folivex::path_from_utf8(argv[1]);
  const int width = std::atoi(argv[2]);
  const int height = std::atoi(argv[3]);
  const int count = std::atoi(argv[4]);
  folivex::Screenshot shot{width, height, folivex::PixelLayout::RGB, {}};
  shot.pixels.resize(std::size_t(width) * height * 3);
  try {
    for (int page = 1; page <= count; ++page) {
      if (std::fread(shot.pixels.data(), 1, shot.pixels.size(), stdin) != shot.pixels.size()) {
        std::fprintf(stderr, "page %d: input ended early\n", page);
        return 1;
      }
      char name[32];
      std::snprintf(name, sizeof name, "cap_%04d.png", page);
      folivex::save_page_png(shot, {0, width}, folder / name, folivex::DEFAULT_SCREEN_DPI);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
