// Figures, never pass/fail: what waiting for a page costs while the picture does not change.
// Watches a rectangle of the X display in DISPLAY as a run waits for a page turn, for SECONDS
// (default 10), and prints the looks per second, the milliseconds of one capture and one
// comparison, and the CPU time of this process per second of waiting. With the X server's
// process id it prints the server's CPU time too, which the captures cost as well.
// Usage: poll_cost WIDTH HEIGHT [SECONDS [XSERVER_PID]]
// For a 4K rectangle:
//   FOLIVEX_TEST_SCREEN=3840x2160x24 tests/tools/with_x11_display.sh --no-window-manager \
//     sh -c 'poll_cost 3840 2160 10 $(pgrep -n Xvfb)'
#include <sys/resource.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "core/cancel_signal.h"
#include "core/clock.h"
#include "core/desktop.h"
#include "core/screenshot.h"
#include "run/turn_watch.h"
#include "windows_desktop/x11/x11_screen_input.h"

namespace {

using folivex::Rect;
using folivex::Screenshot;

// Captures from the screen; the window checks pass, there is no window.
class ScreenOnly : public folivex::Desktop {
 public:
  void activate(folivex::WindowHandle) override {}
  Screenshot capture(const Rect& r) override {
    folivex::ScreenImage image =
        _screen.screenshot(int(r.left), int(r.top), int(r.width()), int(r.height()));
    ++captures;
    return Screenshot{image.width, image.height, folivex::PixelLayout::BGRX, std::move(image.bgrx)};
  }
  void ensure_in_front(folivex::WindowHandle) override {}
  void ensure_exists(folivex::WindowHandle) override {}
  std::optional<double> screen_dpi(const Rect&) override { return std::nullopt; }
  void turn_page(const folivex::Settings&, folivex::WindowHandle) override {}
  std::string window_title(folivex::WindowHandle) override { return ""; }
  folivex::Rect window_rect(folivex::WindowHandle) override { return {}; }
  folivex::CancelWatch watch_cancel(std::function<void()>) override { return {}; }
  void unwatch_cancel(folivex::CancelWatch) override {}

  int captures = 0;

 private:
  folivex::X11ScreenInput _screen;
};

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// User and system time of another process from /proc, or -1.
double process_cpu_seconds(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t end = text.rfind(')');
  if (end == std::string::npos) return -1;
  std::istringstream fields(text.substr(end + 2));
  std::string field;
  double utime = 0;
  double stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stod(field);
    if (i == 15) {
      stime = std::stod(field);
      break;
    }
  }
  return (utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double milliseconds(const std::function<void()>& work, int repeats) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
             .count() /
         repeats;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s WIDTH HEIGHT [SECONDS [XSERVER_PID]]\n", argv[0]);
    return 2;
  }
  const Rect area{0, 0, std::atoll(argv[1]), std::atoll(argv[2])};
  const double seconds = argc > 3 ? std::atof(argv[3]) : 10.0;
  const long server = argc > 4 ? std::atol(argv[4]) : 0;
  try {
    ScreenOnly desktop;
    const Screenshot before = desktop.capture(area);
    Screenshot same = before;
    const double capture_ms = milliseconds([&] { same = desktop.capture(area); }, 10);
    bool equal = true;
    const double compare_ms =
        milliseconds([&] { equal = equal && same_picture(same, before); }, 10);
    std::uint64_t sum = 0;
    const double sample_ms = milliseconds([&] { sum += folivex::sample_checksum(same); }, 10);

    folivex::CancelSignal cancel;
    folivex::TurnWatch watch(desktop, folivex::steady_clock(), cancel, 1);
    desktop.captures = 0;
    const double cpu_before = cpu_seconds();
    const double server_before = server ? process_cpu_seconds(server) : -1;
    const auto start = std::chrono::steady_clock::now();
    const folivex::PageChange change = watch.next_page(area, before, seconds);
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpu_seconds() - cpu_before;
    std::printf(
        "%lldx%lld: %d looks in %.1f s (%.1f a second); one capture %.1f ms, one "
        "comparison of equal pictures %.1f ms, the sampled checksum %.2f ms%s\n",
        static_cast<long long>(area.width()), static_cast<long long>(area.height()),
        desktop.captures, waited, desktop.captures / waited, capture_ms, compare_ms, sample_ms,
        equal && change.kind == folivex::PageChange::Kind::UNCHANGED
            ? ""
            : " (the screen changed meanwhile)");
    std::printf("polling CPU: %.0f %% of one core in this process", cpu / waited * 100);
    if (server_before >= 0) {
      std::printf(", %.0f %% in the X server",
                  (process_cpu_seconds(server) - server_before) / waited * 100);
    }
    std::printf("\n");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
