// Screenshots, synthetic input and the Esc monitor on a real X display.
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "windows_desktop/desktop.h"
#include "windows_desktop/platform_error.h"
#include "windows_desktop/x11/test_client.h"
#include "windows_desktop/x11/x11_facilities.h"
#include "windows_desktop/x11/x11_screen_input.h"

namespace folivex {
namespace {

using testing::TestClient;
using testing::wait_until;
using testing::WindowSpec;

// Different in every pixel of a screen up to 2048 x 2048, and never black.
std::uint32_t pattern(int x, int y) {
  const std::uint32_t red = 0x80 | ((x >> 8) & 0x7) | (((y >> 8) & 0x7) << 3);
  return red << 16 | static_cast<std::uint32_t>(y & 0xff) << 8 |
         static_cast<std::uint32_t>(x & 0xff);
}

// An override-redirect window over the whole screen, which the window manager leaves alone.
WindowSpec whole_screen(const TestClient& client, std::uint32_t event_mask = 0) {
  WindowSpec shape;
  shape.x = 0;
  shape.y = 0;
  shape.width = client.screen_width();
  shape.height = client.screen_height();
  shape.override_redirect = true;
  shape.event_mask = event_mask;
  return shape;
}

int count_entries(const std::string& folder) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

struct Region {
  std::string name;
  int left;
  int top;
  int width;
  int height;
};

TEST(X11Screenshot, GivesTheScreenPixelExactAndBlackPastItsEdges) {
  constexpr int MIN = std::numeric_limits<int>::min();
  constexpr int MAX = std::numeric_limits<int>::max();
  TestClient client;
  const int w = client.screen_width();
  const int h = client.screen_height();
  const xcb_window_t canvas = client.create_window(whole_screen(client));
  client.paint(canvas, w, h, pattern);
  X11ScreenInput screen;

  const Region regions[] = {
      {"top left pixel", 0, 0, 1, 1},
      {"bottom right pixel", w - 1, h - 1, 1, 1},
      {"inside", 100, 50, 300, 200},
      {"over the top left corner", -10, -20, 50, 60},
      {"over the bottom right corner", w - 30, h - 40, 100, 100},
      {"over the right edge", w - 1, 10, 2, 3},
      {"wholly off the screen", w + 10, 5, 20, 20},
      {"wholly above the screen", 5, -50, 20, 20},
      {"the whole screen", 0, 0, w, h},
      {"around the whole screen", -5, -7, w + 10, h + 14},
      {"inside again, after a larger one", 640, 512, 3, 2},
      // Edges at the ends of the int range: left + width must not wrap round.
      {"at INT_MIN, off the screen", MIN, MIN, 4, 3},
      {"ending at INT_MAX, off the screen", MAX - 4, MAX - 3, 4, 3},
      {"INT_MIN columns and INT_MAX rows", MIN, MAX - 1, 2, 1},
      {"a million columns from far left into the screen", -(1 << 20), 3, (1 << 20) + 7, 2},
      {"empty after clipping: ends at the left edge", -5, 0, 5, 5},
  };
  for (const Region& r : regions) {
    SCOPED_TRACE(r.name);
    const ScreenImage image = screen.screenshot(r.left, r.top, r.width, r.height);
    ASSERT_EQ(image.width, r.width);
    ASSERT_EQ(image.height, r.height);
    ASSERT_EQ(image.bgrx.size(), static_cast<std::size_t>(r.width) * r.height * 4);
    int wrong = 0;
    for (int y = 0; y < r.height; ++y) {
      for (int x = 0; x < r.width; ++x) {
        const std::int64_t sx = std::int64_t{r.left} + x;
        const std::int64_t sy = std::int64_t{r.top} + y;
        const bool on_screen = sx >= 0 && sy >= 0 && sx < w && sy < h;
        const std::uint32_t expected =
            on_screen ? pattern(static_cast<int>(sx), static_cast<int>(sy)) : 0;
        const std::uint8_t* p = &image.bgrx[(static_cast<std::size_t>(y) * r.width + x) * 4];
        const std::uint32_t got = p[2] << 16 | p[1] << 8 | p[0];
        if (got != expected && ++wrong <= 3) {
          ADD_FAILURE() << "pixel (" << sx << ", " << sy << ") is " << std::hex << got << " not "
                        << expected;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(X11Screenshot, CaptureOfTheDesktopGivesTheRegionAsBgrx) {
  TestClient client;
  const xcb_window_t canvas = client.create_window(whole_screen(client));
  client.paint(canvas, client.screen_width(), client.screen_height(), pattern);
  X11Facilities facilities;
  WindowsDesktop desktop(facilities);
  const Screenshot shot = desktop.capture(Rect{100, 50, 400, 250});
  ASSERT_EQ(shot.width, 300);
  ASSERT_EQ(shot.height, 200);
  EXPECT_EQ(shot.layout, PixelLayout::BGRX);
  const std::uint8_t* last = &shot.pixels[(199 * 300 + 299) * 4];
  EXPECT_EQ(last[2] << 16 | last[1] << 8 | last[0], pattern(399, 249));
}

// Xft.dpi when the desktop sets it (as GNOME and KDE do for their scale setting); nothing
// otherwise, even though Xvfb's screen claims 100 dpi by its size in millimetres.
TEST(X11ScreenDpi, IsXftDpiFromTheRootsResources) {
  TestClient client;
  const auto set_resources = [&](const std::optional<std::string>& text) {
    if (text) {
      xcb_change_property(client.get(), XCB_PROP_MODE_REPLACE, client.root(),
                          XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8, text->size(),
                          text->data());
    } else {
      xcb_delete_property(client.get(), client.root(), XCB_ATOM_RESOURCE_MANAGER);
    }
    client.sync();
  };
  X11ScreenInput input;
  struct Case {
    std::optional<std::string> resources;
    std::optional<double> dpi;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"Xft.antialias:\t1\nXft.dpi:\t144\n", 144.0},
      {"Xft.antialias:\t1\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resources.value_or("no resources"));
    set_resources(c.resources);
    EXPECT_EQ(input.screen_dpi(0, 0, 10, 10), c.dpi);
  }
  set_resources(std::nullopt);
}

TEST(X11Input, ClicksArriveAtExactCoordinatesCornersIncluded) {
  TestClient client;
  const int w = client.screen_width();
  const int h = client.screen_height();
  const xcb_window_t pad = client.create_window(
      whole_screen(client, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE));
  X11ScreenInput input;
  struct Case {
    int x, y;        // where the click is sent
    int at_x, at_y;  // where it lands
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {w - 1, 0, w - 1, 0},
      {0, h - 1, 0, h - 1},
      {w - 1, h - 1, w - 1, h - 1},
      {641, 513, 641, 513},
      // Off the screen the pointer stops at its edge.
      {-20, -30, 0, 0},
      {w + 50, h + 60, w - 1, h - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "click at " << c.x << ", " << c.y);
    input.click(c.x, c.y);
    for (const std::uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
      const auto event = client.wait_for_event(
          [&](const xcb_generic_event_t& e) { return (e.response_type & 0x7f) == type; });
      ASSERT_TRUE(event);
      const auto& button = reinterpret_cast<const xcb_button_press_event_t&>(*event);
      EXPECT_EQ(event->response_type & 0x80, 0) << "not marked as sent by a client";
      EXPECT_EQ(button.detail, 1);
      EXPECT_EQ(button.event, pad);
      EXPECT_EQ(button.root_x, c.at_x);
      EXPECT_EQ(button.root_y, c.at_y);
    }
  }
}

TEST(X11Input, UnknownKeyNamesFail) {
  X11ScreenInput input;
  EXPECT_THROW(input.press_key("Left"), PlatformError);
  EXPECT_THROW(input.press_key(""), PlatformError);
}

// Calls of one Esc watch, for waiting on from the test's thread.
struct EscCounter {
  std::atomic<int> calls{0};
  std::function<void()> callback() {
    return [this] { ++calls; };
  }
};

class X11EscWatch : public ::testing::Test {
 protected:
  X11Facilities _facilities;
  WindowsDesktop _desktop{_facilities};
  X11ScreenInput _input;
  TestClient _client;
};

TEST_F(X11EscWatch, EscPressedWhileAnotherWindowHasTheFocusCallsTheCallback) {
  const xcb_window_t other = _client.create_window([] {
    WindowSpec shape;
    shape.net_wm_name = "another application";
    return shape;
  }());
  _desktop.activate(other);
  ASSERT_TRUE(wait_until([&] { return _client.active_window() == other; }));
  EscCounter counter;
  const CancelWatch watch = _desktop.watch_cancel(counter.callback());
  _input.press_key("esc");
  EXPECT_TRUE(wait_until([&] { return counter.calls >= 1; }));
  _input.press_key("left");  // other keys are no Esc
  _input.press_key("esc");
  EXPECT_TRUE(wait_until([&] { return counter.calls >= 2; }));
  _desktop.unwatch_cancel(watch);
}

TEST_F(X11EscWatch, EscArrivesWhileAnotherClientGrabsTheKeyboard) {
  XcbReply<xcb_grab_keyboard_reply_t> grab(
      xcb_grab_keyboard_reply(_client.get(),
                              xcb_grab_keyboard(_client.get(), 0, _client.root(), XCB_CURRENT_TIME,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                              nullptr));
  ASSERT_TRUE(grab);
  ASSERT_EQ(grab->status, XCB_GRAB_STATUS_SUCCESS);
  EscCounter counter;
  const CancelWatch watch = _desktop.watch_cancel(counter.callback());
  _input.press_key("esc");
  EXPECT_TRUE(wait_until([&] { return counter.calls >= 1; }));
  _desktop.unwatch_cancel(watch);
}

TEST_F(X11EscWatch, NoCallbackComesAfterUnwatch) {
  EscCounter removed;
  EscCounter kept;
  const CancelWatch removed_watch = _desktop.watch_cancel(removed.callback());
  const CancelWatch kept_watch = _desktop.watch_cancel(kept.callback());
  _input.press_key("esc");
  ASSERT_TRUE(wait_until([&] { return removed.calls == 1 && kept.calls == 1; }));
  _desktop.unwatch_cancel(removed_watch);
  // The kept watch sees the next Esc; by then the removed one would have seen it too.
  _input.press_key("esc");
  ASSERT_TRUE(wait_until([&] { return kept.calls == 2; }));
  EXPECT_EQ(removed.calls, 1);
  _desktop.unwatch_cancel(kept_watch);
}

TEST_F(X11EscWatch, ManyWatchCyclesLeaveNoThreadConnectionOrDescriptorBehind) {
  const int descriptors = count_entries("/proc/self/fd");
  const int threads = count_entries("/proc/self/task");
  const int clients = _client.client_count();
  for (int cycle = 0; cycle < 200; ++cycle) {
    const CancelWatch watch = _desktop.watch_cancel([] {});
    _desktop.unwatch_cancel(watch);
  }
  EXPECT_EQ(count_entries("/proc/self/fd"), descriptors);
  EXPECT_EQ(count_entries("/proc/self/task"), threads);
  // The server drops a closed connection when it next reads from it.
  EXPECT_TRUE(wait_until([&] { return _client.client_count() == clients; }))
      << _client.client_count() << " clients, " << clients << " before";
}

}  // namespace
}  // namespace folivex
