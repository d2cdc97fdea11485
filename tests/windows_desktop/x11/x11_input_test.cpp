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
#include "windows_desktop/screenshot_regions.h"
#include "windows_desktop/x11/test_client.h"
#include "windows_desktop/x11/x11_facilities.h"
#include "windows_desktop/x11/x11_screen_input.h"

namespace folivex {
namespace {

using test_support::expect_pixels;
using test_support::pattern;
using test_support::Region;
using test_support::screenshot_regions;
using test_support::TestClient;
using test_support::wait_until;
using test_support::WindowSpec;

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

TEST(X11Screenshot, GivesTheScreenPixelExactAndBlackPastItsEdges) {
  TestClient client;
  const int w = client.screen_width();
  const int h = client.screen_height();
  const xcb_window_t canvas = client.create_window(whole_screen(client));
  client.paint(canvas, w, h, pattern);
  X11ScreenInput screen;

  for (const Region& r : screenshot_regions(0, 0, w, h, true)) {
    SCOPED_TRACE(r.name);
    expect_pixels(screen.screenshot(r.left, r.top, r.width, r.height), r,
                  [&](std::int64_t x, std::int64_t y) -> std::optional<std::uint32_t> {
                    if (x < 0 || y < 0 || x >= w || y >= h) return std::nullopt;
                    return pattern(static_cast<int>(x), static_cast<int>(y));
                  });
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
