// Screenshots, synthetic input and the Esc hook on a real desktop.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "windows_desktop/platform_error.h"
#include "windows_desktop/screenshot_regions.h"
#include "windows_desktop/win32/screen_geometry.h"
#include "windows_desktop/win32/test_desktop.h"
#include "windows_desktop/win32/win32_keyboard_hook.h"
#include "windows_desktop/win32/win32_screen_input.h"
#include "windows_desktop/win32/win32_window_functions.h"

namespace folivex {
namespace {

using test_support::expect_pixels;
using test_support::OtherProcessWindow;
using test_support::pattern;
using test_support::Region;
using test_support::screenshot_regions;
using test_support::TestWindow;
using test_support::wait_until;
using test_support::WindowOptions;

PixelRect virtual_desktop() {
  return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
          GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// A topmost borderless window over the whole desktop.
WindowOptions whole_desktop(std::function<std::uint32_t(int, int)> pixel = {}) {
  const PixelRect desktop = virtual_desktop();
  WindowOptions options;
  options.title = L"whole desktop";
  options.x = desktop.left;
  options.y = desktop.top;
  options.width = desktop.width;
  options.height = desktop.height;
  options.style = WS_POPUP;
  options.extended_style = WS_EX_TOPMOST;
  options.pixel = std::move(pixel);
  return options;
}

std::uint32_t pixel_at(const ScreenImage& image, int x, int y) {
  const std::uint8_t* p = &image.bgrx[(static_cast<std::size_t>(y) * image.width + x) * 4];
  return static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
}

TEST(Win32Screenshot, GivesTheScreenPixelExactAndBlackPastItsEdges) {
  const PixelRect d = virtual_desktop();
  const int w = d.width;
  const int h = d.height;
  auto on_screen_pattern = [&](int x, int y) { return pattern(x - d.left, y - d.top); };
  TestWindow canvas(whole_desktop([](int x, int y) { return pattern(x, y); }));
  Win32ScreenInput screen;
  ASSERT_TRUE(wait_until([&] {
    const ScreenImage corner = screen.screenshot(d.left + w - 1, d.top + h - 1, 1, 1);
    return pixel_at(corner, 0, 0) == on_screen_pattern(d.left + w - 1, d.top + h - 1);
  })) << "the pattern did not reach the screen";

  // The int range's ends are the neutral clipping's (screen_geometry_test).
  for (const Region& r : screenshot_regions(d.left, d.top, w, h, false)) {
    SCOPED_TRACE(r.name);
    expect_pixels(screen.screenshot(r.left, r.top, r.width, r.height), r,
                  [&](std::int64_t x, std::int64_t y) -> std::optional<std::uint32_t> {
                    if (x < d.left || y < d.top || x >= d.left + w || y >= d.top + h) {
                      return std::nullopt;
                    }
                    return on_screen_pattern(static_cast<int>(x), static_cast<int>(y));
                  });
  }
  EXPECT_THROW(screen.screenshot(0, 0, 0, 10), PlatformError);
  EXPECT_THROW(screen.screenshot(0, 0, 10, -1), PlatformError);
}

std::string at(const char* what, int x, int y) {
  return std::string(what) + " " + std::to_string(x) + " " + std::to_string(y);
}

// The monitor's effective DPI as the system reports it for a per-monitor aware process, for
// regions on it and (the nearest monitor's) off every screen. Wine's one monitor is 96 dpi
// unless its LogPixels setting says otherwise.
TEST(Win32ScreenDpi, IsTheEffectiveDpiOfTheMonitorShowingTheRegion) {
  Win32ScreenInput screen;
  const PixelRect desktop = virtual_desktop();
  const UINT system_dpi = GetDpiForSystem();
  for (const PixelRect& region :
       {PixelRect{desktop.left, desktop.top, 10, 10}, PixelRect{-100000, -100000, 50, 50},
        PixelRect{desktop.left, desktop.top, std::numeric_limits<int>::max(), 1}}) {
    SCOPED_TRACE(std::to_string(region.left) + "," + std::to_string(region.top));
    EXPECT_EQ(screen.screen_dpi(region.left, region.top, region.width, region.height),
              double(system_dpi));
  }
}

TEST(Win32Input, ClicksArriveAtExactCoordinatesCornersIncluded) {
  const PixelRect d = virtual_desktop();
  const int l = d.left;
  const int t = d.top;
  const int r = d.left + d.width - 1;
  const int b = d.top + d.height - 1;
  TestWindow pad(whole_desktop());
  Win32ScreenInput input;
  struct Case {
    int x, y;        // where the click is sent
    int at_x, at_y;  // where it lands
  };
  const Case cases[] = {
      {l, t, l, t},
      {r, t, r, t},
      {l, b, l, b},
      {r, b, r, b},
      {l + 641, t + 513, l + 641, t + 513},
      // On a 1920 x 1080 desktop the common normalisation x * 65535 / (width - 1) lands one
      // pixel short in these columns and rows.
      {l + 33, t + 9, l + 33, t + 9},
      {l + 53, t + 5, l + 53, t + 5},
      // Off the desktop the pointer stops at its edge.
      {l - 20, t - 30, l, t},
      {r + 50, b + 60, r, b},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    input.click(c.x, c.y);
    expected.push_back(at("down", c.at_x, c.at_y));
    expected.push_back(at("up", c.at_x, c.at_y));
    EXPECT_TRUE(wait_until([&] { return pad.reports().size() >= expected.size(); }))
        << "no click at " << c.x << ", " << c.y;
  }
  EXPECT_EQ(pad.reports(), expected);
}

void bring_to_front(HWND window) {
  Win32WindowFunctions windows;
  const std::uint64_t handle = test_support::handle_of(window);
  windows.set_foreground_window(handle);
  ASSERT_TRUE(wait_until([&] { return windows.get_foreground_window() == handle; }));
}

TEST(Win32Input, KeysAndClicksReachTheForegroundWindowOfAnotherProcess) {
  OtherProcessWindow viewer(L"viewer", L"normal", 300, 200, 240, 180);
  bring_to_front(viewer.hwnd());
  Win32ScreenInput input;
  // The arrows of the arrow block are extended keys: without the flag they are the number pad's.
  struct Case {
    const char* name;
    const char* report;
  };
  for (const Case& c :
       {Case{"left", "key 37 1"}, Case{"right", "key 39 1"}, Case{"esc", "key 27 0"}}) {
    input.press_key(c.name);
    EXPECT_EQ(viewer.next_report(), c.report) << c.name;
  }
  POINT inside{17, 23};
  ClientToScreen(viewer.hwnd(), &inside);
  input.click(inside.x, inside.y);
  EXPECT_EQ(viewer.next_report(), at("down", inside.x, inside.y));
  EXPECT_EQ(viewer.next_report(), at("up", inside.x, inside.y));
}

TEST(Win32Input, UnknownKeyNamesFail) {
  Win32ScreenInput input;
  for (const char* name : {"Left", "", "escape", "enter", "left "}) {
    EXPECT_THROW(input.press_key(name), PlatformError) << name;
  }
}

// Waits up to 10 s without serving this thread's messages: the hook must not need them.
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Calls of one Esc registration, and the thread they came on.
struct EscCounter {
  std::atomic<int> calls{0};
  std::atomic<DWORD> thread{0};
  std::function<void()> callback() {
    return [this] {
      thread = GetCurrentThreadId();
      ++calls;
    };
  }
};

void send_escape(bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = VK_ESCAPE;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(VK_ESCAPE, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  ASSERT_EQ(SendInput(1, &input, sizeof input), 1u);
}

class Win32EscHook : public ::testing::Test {
 protected:
  Win32KeyboardHook _hook;
  Win32ScreenInput _input;
};

TEST_F(Win32EscHook, EscPressedInAnotherProcessCallsTheCallbackOnTheHooksOwnThread) {
  OtherProcessWindow other(L"another application");
  bring_to_front(other.hwnd());
  EscCounter counter;
  const std::uint64_t registration = _hook.add_key_handler("esc", counter.callback());
  EXPECT_NE(registration, 0u);

  _input.press_key("esc");
  EXPECT_TRUE(eventually([&] { return counter.calls == 1; }));
  EXPECT_NE(counter.thread, GetCurrentThreadId());
  // The press goes on to the application that has the focus.
  EXPECT_EQ(other.next_report(), "key 27 0");

  // Other keys are no Esc; once the application has the key, the hook has seen it.
  _input.press_key("left");
  EXPECT_EQ(other.next_report(), "key 37 1");
  EXPECT_EQ(counter.calls, 1);

  // A held Esc repeats its key-down: one press.
  for (int repeat = 0; repeat < 3; ++repeat) send_escape(true);
  send_escape(false);
  for (int repeat = 0; repeat < 3; ++repeat) EXPECT_EQ(other.next_report(), "key 27 0");
  EXPECT_EQ(counter.calls, 2);

  _input.press_key("esc");
  EXPECT_TRUE(eventually([&] { return counter.calls == 3; }));
  _hook.remove_key_handler(registration);
}

TEST_F(Win32EscHook, NoCallbackComesAfterRemoval) {
  EscCounter removed;
  EscCounter kept;
  const std::uint64_t removed_registration = _hook.add_key_handler("esc", removed.callback());
  const std::uint64_t kept_registration = _hook.add_key_handler("esc", kept.callback());
  EXPECT_NE(removed_registration, kept_registration);
  _input.press_key("esc");
  ASSERT_TRUE(eventually([&] { return removed.calls == 1 && kept.calls == 1; }));
  EXPECT_NE(removed.thread, kept.thread);
  _hook.remove_key_handler(removed_registration);
  _hook.remove_key_handler(removed_registration);  // already removed: ignored
  // The kept registration sees the next Esc; by then the removed one would have seen it too.
  _input.press_key("esc");
  ASSERT_TRUE(eventually([&] { return kept.calls == 2; }));
  EXPECT_EQ(removed.calls, 1);
  _hook.remove_key_handler(kept_registration);
}

int own_thread_count() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

DWORD own_handle_count() {
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return count;
}

TEST_F(Win32EscHook, ManyRegistrationCyclesLeaveNoThreadOrHandleBehind) {
  const int threads = own_thread_count();
  const DWORD handles = own_handle_count();
  for (int cycle = 0; cycle < 50; ++cycle) {
    _hook.remove_key_handler(_hook.add_key_handler("esc", [] {}));
  }
  EXPECT_EQ(own_thread_count(), threads);
  EXPECT_EQ(own_handle_count(), handles);
  // Registrations left when the hook goes are ended with it.
  auto hook = std::make_unique<Win32KeyboardHook>();
  hook->add_key_handler("esc", [] {});
  hook->add_key_handler("esc", [] {});
  hook.reset();
  EXPECT_EQ(own_thread_count(), threads);
}

TEST_F(Win32EscHook, OnlyEscCanBeHooked) {
  for (const char* key : {"left", "Esc", ""}) {
    EXPECT_THROW(_hook.add_key_handler(key, [] {}), PlatformError) << key;
  }
}

}  // namespace
}  // namespace folivex
