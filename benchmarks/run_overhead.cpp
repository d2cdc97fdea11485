// Times a whole capture run of PAGES pages at INTERVAL seconds, as the program runs it (page
// files, PDF), against a desktop that hands out one page of a spread at once: what the run
// itself costs beyond its waits. Prints that time in ms per page, then the process's CPU time
// per page, which a busy machine inflates less.
// Usage: run_overhead SPREAD.rgb WIDTH HEIGHT FOLDER PAGES INTERVAL
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/desktop.h"
#include "core/paths.h"
#include "core/screenshot.h"
#include "pdf/pdf_builder.h"
#include "run/capture_service.h"

namespace {

// The left page of the spread in B,G,R,X, as the screen-capture facility delivers it.
folivex::Screenshot load_page(const std::filesystem::path& file, int width, int height) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> rgb(std::size_t(width) * height * 3);
  if (!in.read(rgb.data(), std::streamsize(rgb.size()))) throw std::runtime_error("short spread");
  const int page_width = width / 2;
  folivex::Screenshot shot{page_width, height, folivex::PixelLayout::BGRX, {}};
  shot.pixels.resize(std::size_t(page_width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < page_width; ++x) {
      const char* p = &rgb[(std::size_t(y) * width + x) * 3];
      std::uint8_t* q = &shot.pixels[(std::size_t(y) * page_width + x) * 4];
      q[0] = std::uint8_t(p[2]);
      q[1] = std::uint8_t(p[1]);
      q[2] = std::uint8_t(p[0]);
    }
  }
  return shot;
}

// Every capture copies the page, as a real screenshot fills a new buffer; turns do nothing.
class StillDesktop : public folivex::Desktop {
 public:
  explicit StillDesktop(folivex::Screenshot page) : _page(std::move(page)) {}
  void activate(folivex::WindowHandle) override {}
  folivex::Screenshot capture(const folivex::Rect&) override { return _page; }
  void ensure_in_front(folivex::WindowHandle) override {}
  void ensure_exists(folivex::WindowHandle) override {}
  std::optional<double> screen_dpi(const folivex::Rect&) override { return std::nullopt; }
  void turn_page(const folivex::Settings&, folivex::WindowHandle) override {}
  std::string window_title(folivex::WindowHandle) override { return ""; }
  folivex::Rect window_rect(folivex::WindowHandle) override { return {}; }
  folivex::CancelWatch watch_cancel(std::function<void()>) override { return {1}; }
  void unwatch_cancel(folivex::CancelWatch) override {}

 private:
  folivex::Screenshot _page;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s SPREAD.rgb WIDTH HEIGHT FOLDER PAGES INTERVAL\n", argv[0]);
    return 2;
  }
  try {
    const int height = std::atoi(argv[3]);
    StillDesktop desktop(load_page(folivex::path_from_utf8(argv[1]), std::atoi(argv[2]), height));
    folivex::PdfWriter writer;
    folivex::CaptureService service(desktop, writer, 0.0);
    const int pages = std::atoi(argv[5]);
    const double interval = std::atof(argv[6]);
    const folivex::Settings settings{
        .save_dir = argv[4],
        .count = std::to_string(pages),
        .interval = argv[6],
        .coords = folivex::Rect{0, 0, desktop.capture({}).width, height},
        .input_method = folivex::METHOD_KEYBOARD};
    folivex::CancelSignal cancel;

    const std::clock_t cpu_start = std::clock();
    const auto start = std::chrono::steady_clock::now();
    service.run(folivex::CaptureRequest{settings, 1}, cancel, [](double) {});
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    const double cpu_ms = double(std::clock() - cpu_start) * 1000.0 / CLOCKS_PER_SEC;
    std::printf("%.1f %.1f\n", (took.count() - (pages - 1) * interval * 1000) / pages,
                cpu_ms / pages);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
