// Times what a capture run does with each shot of a two-page spread: both halves of the
// screenshot buffer (B,G,R,X as the desktop hands it out) are saved as PNG pages. Prints the median
// time per page over the repeats and the bytes per page. Usage: save_page SPREAD.rgb WIDTH HEIGHT
// FOLDER REPEATS
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "core/models.h"
#include "core/paths.h"
#include "core/screenshot.h"
#include "pdf/page_png.h"
#include "run/capture_service.h"

namespace {

// The spread's RGB bytes as the screen-capture facility delivers them.
folivex::Screenshot load_spread(const std::filesystem::path& file, int width, int height) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> rgb(std::size_t(width) * height * 3);
  if (!in.read(rgb.data(), std::streamsize(rgb.size()))) throw std::runtime_error("short spread");
  folivex::Screenshot shot{width, height, folivex::PixelLayout::BGRX, {}};
  shot.pixels.resize(std::size_t(width) * height * 4);
  for (std::size_t i = 0, o = 0; i < rgb.size(); i += 3, o += 4) {
    shot.pixels[o] = std::uint8_t(rgb[i + 2]);
    shot.pixels[o + 1] = std::uint8_t(rgb[i + 1]);
    shot.pixels[o + 2] = std::uint8_t(rgb[i]);
  }
  return shot;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s SPREAD.rgb WIDTH HEIGHT FOLDER REPEATS\n", argv[0]);
    return 2;
  }
  try {
    const folivex::Screenshot shot =
        load_spread(folivex::path_from_utf8(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]));
    const std::filesystem::path folder = folivex::path_from_utf8(argv[4]);
    const int repeats = std::atoi(argv[5]);
    std::vector<double> ms_per_page;
    std::uintmax_t bytes = 0;
    for (int i = 0; i < repeats; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const auto halves =
          folivex::CaptureService::split_columns(shot.width, folivex::SPLIT_RIGHT_TO_LEFT);
      folivex::save_page_png(shot, halves[0], folder / "cap_0001.png", folivex::DEFAULT_SCREEN_DPI);
      folivex::save_page_png(shot, halves[1], folder / "cap_0002.png", folivex::DEFAULT_SCREEN_DPI);
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      ms_per_page.push_back(took.count() / 2);
      bytes = std::filesystem::file_size(folder / "cap_0001.png") +
              std::filesystem::file_size(folder / "cap_0002.png");
    }
    std::sort(ms_per_page.begin(), ms_per_page.end());
    std::printf("%.2f %ju\n", ms_per_page[ms_per_page.size() / 2], bytes / 2);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
