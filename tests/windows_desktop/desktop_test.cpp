#include "windows_desktop/desktop.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "support/expect_throw.h"
#include "windows_desktop/fake_facilities.h"

namespace folivex {
namespace {

using test_support::FakeDesktopState;
using test_support::FakeFacilities;
using test_support::FakeFailure;
using Calls = std::vector<std::string>;

constexpr WindowHandle TARGET = 7;
constexpr WindowHandle OTHER = 9;

// A desktop over fakes, with the acquisition calls cleared so that tests see only their own.
struct Fixture {
  FakeDesktopState state;
  FakeFacilities facilities{state};
  WindowsDesktop desktop{facilities};

  Fixture() { state.calls.clear(); }
};

TEST(WindowsDesktopConstruction, AcquiresTheThreeFacilitiesInOrder) {
  FakeDesktopState state;
  FakeFacilities facilities(state);
  WindowsDesktop desktop(facilities);
  EXPECT_EQ(state.acquired, (Calls{"screen_input", "window_functions", "keyboard_hook"}));
}

TEST(WindowsDesktopConstruction, AFacilityThatCannotBeAcquiredFailsItWithItsOwnError) {
  struct Case {
    std::string unavailable;
    Calls tried;
  };
  const Case cases[] = {
      {"screen_input", {"screen_input"}},
      {"window_functions", {"screen_input", "window_functions"}},
      {"keyboard_hook", {"screen_input", "window_functions", "keyboard_hook"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unavailable);
    FakeDesktopState state;
    state.unavailable_facility = c.unavailable;
    FakeFacilities facilities(state);
    EXPECT_THROW_MSG(WindowsDesktop desktop(facilities), FakeFailure,
                     c.unavailable + " unavailable");
    EXPECT_EQ(state.acquired, c.tried);
  }
}

TEST(WindowsDesktopActivate, RestoresOnlyAMinimisedWindowThenBringsItToTheFront) {
  struct Case {
    bool iconic;
    Calls calls;
  };
  const Case cases[] = {
      {true,
       {"IsWindow 7", "GetWindowDisplayAffinity 7", "IsIconic 7", "ShowWindow SW_RESTORE 7",
        "SetForegroundWindow 7"}},
      {false, {"IsWindow 7", "GetWindowDisplayAffinity 7", "IsIconic 7", "SetForegroundWindow 7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iconic);
    Fixture f;
    f.state.windows = {test_support::fake_window(TARGET, "Book")};
    f.state.windows[0].iconic = c.iconic;
    f.desktop.activate(TARGET);
    EXPECT_EQ(f.state.calls, c.calls);
  }
}

TEST(WindowsDesktopActivate, AClosedWindowFailsAndIsNotTouched) {
  Fixture f;
  f.state.windows = {test_support::fake_window(OTHER, "Other")};
  EXPECT_THROW_MSG(f.desktop.activate(TARGET), InvalidValueError,
                   "選択したウィンドウは閉じられています");
  EXPECT_EQ(f.state.calls, (Calls{"IsWindow 7"}));
}

// A window that its owner excluded from screenshots is refused before it is touched: a run would
// make a book of black pages.
TEST(WindowsDesktopActivate, AWindowExcludedFromCaptureIsRefused) {
  Fixture f;
  f.state.windows = {test_support::fake_window(TARGET, "Book")};
  f.state.windows[0].capture_excluded = true;
  EXPECT_THROW_MSG(f.desktop.activate(TARGET), InvalidValueError,
                   "このウィンドウは画面の撮影を許可していません");
  EXPECT_EQ(f.state.calls, (Calls{"IsWindow 7", "GetWindowDisplayAffinity 7"}));
}

TEST(WindowsDesktopCapture, AsksForTheRegionAsGivenAndHandsBackItsPixels) {
  struct Case {
    Rect coords;
    std::string call;
  };
  const Case cases[] = {
      {{100, 50, 400, 250}, "screenshot 100 50 300 200"},
      {{-1920, -300, -1000, 20}, "screenshot -1920 -300 920 320"},
      {{0, 0, 1, 1}, "screenshot 0 0 1 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    Fixture f;
    // The fake hands back whatever it holds: the adapter must neither convert nor check it.
    f.state.next_screenshot = ScreenImage{2, 1, {1, 2, 3, 0, 4, 5, 6, 0}};
    const Screenshot shot = f.desktop.capture(c.coords);
    EXPECT_EQ(f.state.calls, (Calls{c.call}));
    EXPECT_EQ(shot.width, 2);
    EXPECT_EQ(shot.height, 1);
    EXPECT_EQ(shot.layout, PixelLayout::BGRX);
    EXPECT_EQ(shot.pixels, (std::vector<std::uint8_t>{1, 2, 3, 0, 4, 5, 6, 0}));
  }
}

TEST(WindowsDesktopWindowRect, GivesTheClientAreaAsARectangleAndFailsForAClosedWindow) {
  Fixture f;
  f.state.windows = {test_support::fake_window(TARGET, "Book")};
  f.state.windows[0].client_area = {-1900, 40, 800, 600};
  EXPECT_EQ(f.desktop.window_rect(TARGET), (Rect{-1900, 40, -1100, 640}));
  EXPECT_THROW_MSG(f.desktop.window_rect(OTHER), InvalidValueError,
                   "選択したウィンドウは閉じられています");
  EXPECT_EQ(f.state.calls, (Calls{"GetClientRect 7", "GetClientRect 9"}));
}

TEST(WindowsDesktopScreenDpi, AsksForTheRegionAsGivenAndHandsBackTheAnswer) {
  for (const std::optional<double> dpi : {std::optional(144.0), std::optional<double>()}) {
    Fixture f;
    f.state.screen_dpi = dpi;
    EXPECT_EQ(f.desktop.screen_dpi({-1920, -300, -1000, 20}), dpi);
    EXPECT_EQ(f.state.calls, (Calls{"screen_dpi -1920 -300 920 320"}));
  }
}

// Extents beyond the int range (INT_MIN/INT_MAX corners) and pages too large to hold are
// refused before the facility is asked or anything is allocated; rectangles far off the screen
// but small reach it with their exact extents.
TEST(WindowsDesktopCapture, EdgeRectanglesAreRefusedOrPassedExactly) {
  constexpr int MIN = std::numeric_limits<int>::min();
  constexpr int MAX = std::numeric_limits<int>::max();
  struct Case {
    Rect coords;
    std::string call;   // "" when refused
    std::string error;  // "" when passed on
  };
  const std::string too_large = CAPTURE_TOO_LARGE_MESSAGE;
  const Case cases[] = {
      {{MIN, MIN, MAX, MAX}, "", too_large},
      {{MIN, 0, MAX, 1}, "", too_large},
      {{-600000000, 0, 100, 1}, "", too_large},
      {{0, 0, 60000, 60000}, "", too_large},
      {{0, 0, 10000, 10001}, "", too_large},
      {{5, 5, 5, 9}, "", "撮影範囲が不正です"},
      {{MIN, MIN, MIN + 3, MIN + 2}, "screenshot -2147483648 -2147483648 3 2", ""},
      {{MAX - 3, MAX - 2, MAX, MAX}, "screenshot 2147483644 2147483645 3 2", ""},
      {{0, 0, 10000, 10000}, "screenshot 0 0 10000 10000", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call + c.error);
    Fixture f;
    std::string error;
    try {
      f.desktop.capture(c.coords);
    } catch (const InvalidValueError& failure) {
      error = failure.what();
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(f.state.calls, c.call.empty() ? Calls{} : Calls{c.call});
  }
}

struct TurnCase {
  std::string name;
  WindowHandle foreground;
  std::string input_method;
  std::string key;
  std::optional<Point> click_point;
  std::string sent;   // the facility call after GetForegroundWindow; "" for none
  std::string error;  // "" when the turn succeeds
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const TurnCase& c, std::ostream* out) {
  *out << c.name;
}

class WindowsDesktopTurnPage : public ::testing::TestWithParam<TurnCase> {};

TEST_P(WindowsDesktopTurnPage, TestsTheForegroundFirstThenSendsOneKeyOrClick) {
  const TurnCase& c = GetParam();
  Fixture f;
  f.state.foreground = c.foreground;
  Settings settings;
  settings.key = c.key;
  settings.input_method = c.input_method;
  settings.click_point = c.click_point;
  std::string error;
  try {
    f.desktop.turn_page(settings, c.foreground == 0 ? 0 : TARGET);
  } catch (const Error& e) {
    error = e.what();
  }
  EXPECT_EQ(error, c.error);
  Calls expected{"GetForegroundWindow"};
  if (!c.sent.empty()) expected.push_back(c.sent);
  EXPECT_EQ(f.state.calls, expected);
}

const char* FOCUS_LOST = "対象ウィンドウからフォーカスが移動したため中断しました";
const char* NO_CLICK = "クリック位置を選択してください";

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsDesktopTurnPage,
    ::testing::Values(
        TurnCase{"LeftKey", TARGET, "keyboard", "Left", std::nullopt, "press left", ""},
        TurnCase{"RightKey", TARGET, "keyboard", "Right", Point{1, 2}, "press right", ""},
        TurnCase{"Click", TARGET, "click", "Left", Point{640, 480}, "click 640 480", ""},
        TurnCase{"NegativeClick", TARGET, "click", "Left", Point{-5, -7}, "click -5 -7", ""},
        // Only exactly "keyboard" presses a key; every other value clicks.
        TurnCase{"OtherMethodClicks", TARGET, "Keyboard", "Left", Point{3, 4}, "click 3 4", ""},
        TurnCase{"EmptyMethodClicks", TARGET, "", "Left", Point{3, 4}, "click 3 4", ""},
        TurnCase{"ClickWithoutPoint", TARGET, "click", "Left", std::nullopt, "", NO_CLICK},
        TurnCase{"OtherWindowInFront", OTHER, "keyboard", "Left", Point{3, 4}, "", FOCUS_LOST},
        TurnCase{"OtherWindowInFrontClick", OTHER, "click", "Left", Point{3, 4}, "", FOCUS_LOST},
        // No foreground window at all fails even for a handle of 0.
        TurnCase{"NoForegroundWindow", 0, "keyboard", "Left", std::nullopt, "", FOCUS_LOST}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(WindowsDesktopTurnPage, FailsWithTheRightKindOfError) {
  Fixture f;
  f.state.foreground = OTHER;
  Settings settings;
  settings.input_method = "keyboard";
  EXPECT_THROW(f.desktop.turn_page(settings, TARGET), RunTimeError);
  f.state.foreground = TARGET;
  settings.input_method = "click";
  EXPECT_THROW(f.desktop.turn_page(settings, TARGET), InvalidValueError);
}

TEST(WindowsDesktopTargetChecks, FailWithTheFocusMessageAndTouchNothing) {
  const std::string focus_lost = "対象ウィンドウからフォーカスが移動したため中断しました";
  struct Case {
    std::string name;
    std::function<void(WindowsDesktop&)> check;
    WindowHandle foreground;
    bool target_exists;
    bool fails;
    Calls calls;
  };
  const std::vector<Case> cases = {
      {"InFront",
       [](WindowsDesktop& d) { d.ensure_in_front(TARGET); },
       TARGET,
       true,
       false,
       {"GetForegroundWindow"}},
      {"Covered",
       [](WindowsDesktop& d) { d.ensure_in_front(TARGET); },
       OTHER,
       true,
       true,
       {"GetForegroundWindow"}},
      {"NothingInFront",
       [](WindowsDesktop& d) { d.ensure_in_front(TARGET); },
       0,
       true,
       true,
       {"GetForegroundWindow"}},
      {"Exists",
       [](WindowsDesktop& d) { d.ensure_exists(TARGET); },
       OTHER,
       true,
       false,
       {"IsWindow 7"}},
      {"Destroyed",
       [](WindowsDesktop& d) { d.ensure_exists(TARGET); },
       OTHER,
       false,
       true,
       {"IsWindow 7"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.state.windows = {test_support::fake_window(OTHER, "Other")};
    if (c.target_exists) f.state.windows.push_back(test_support::fake_window(TARGET, "Target"));
    f.state.foreground = c.foreground;
    try {
      c.check(f.desktop);
      EXPECT_FALSE(c.fails) << c.name;
    } catch (const RunTimeError& error) {
      EXPECT_TRUE(c.fails) << c.name;
      EXPECT_EQ(error.what(), focus_lost) << c.name;
    }
    EXPECT_EQ(f.state.calls, c.calls) << c.name;
  }
}

TEST(WindowsDesktopFailures, AFailingFacilityCallPassesOutUnchanged) {
  Settings by_key;
  by_key.input_method = "keyboard";
  Settings by_click;
  by_click.click_point = Point{1, 2};
  struct Case {
    std::string failing_call;
    std::function<void(WindowsDesktop&)> operation;
  };
  const Case cases[] = {
      {"IsWindow", [](WindowsDesktop& d) { d.activate(TARGET); }},
      {"GetWindowDisplayAffinity", [](WindowsDesktop& d) { d.activate(TARGET); }},
      {"IsIconic", [](WindowsDesktop& d) { d.activate(TARGET); }},
      {"ShowWindow SW_RESTORE", [](WindowsDesktop& d) { d.activate(TARGET); }},
      {"SetForegroundWindow", [](WindowsDesktop& d) { d.activate(TARGET); }},
      {"screenshot",
       [](WindowsDesktop& d) {
         d.capture(Rect{0, 0, 2, 2});
       }},
      {"GetForegroundWindow", [&](WindowsDesktop& d) { d.turn_page(by_key, TARGET); }},
      {"press", [&](WindowsDesktop& d) { d.turn_page(by_key, TARGET); }},
      {"click", [&](WindowsDesktop& d) { d.turn_page(by_click, TARGET); }},
      {"add_key_handler", [](WindowsDesktop& d) { d.watch_cancel([] {}); }},
      {"remove_key_handler", [](WindowsDesktop& d) { d.unwatch_cancel(CancelWatch{41}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing_call);
    Fixture f;
    f.state.windows = {test_support::fake_window(TARGET, "Book")};
    f.state.windows[0].iconic = true;
    f.state.foreground = TARGET;
    f.state.failing_call = c.failing_call;
    EXPECT_THROW_MSG(c.operation(f.desktop), FakeFailure, c.failing_call + " failed");
  }
}

TEST(WindowsDesktopCancelWatch, EscHandlerCallsTheCallbackUntilUnwatched) {
  Fixture f;
  int calls = 0;
  const CancelWatch watch = f.desktop.watch_cancel([&] { ++calls; });
  EXPECT_EQ(f.state.hooked_keys, (Calls{"esc"}));
  ASSERT_EQ(f.state.key_handlers.count(watch.id), 1u);
  f.state.key_handlers.at(watch.id)();
  f.state.key_handlers.at(watch.id)();
  EXPECT_EQ(calls, 2);
  f.desktop.unwatch_cancel(watch);
  EXPECT_TRUE(f.state.key_handlers.empty());
}

TEST(WindowsDesktopCancelWatch, EachWatchIsRemovedOnItsOwn) {
  Fixture f;
  const CancelWatch first = f.desktop.watch_cancel([] {});
  const CancelWatch second = f.desktop.watch_cancel([] {});
  ASSERT_NE(first.id, second.id);
  f.desktop.unwatch_cancel(first);
  EXPECT_EQ(f.state.key_handlers.count(first.id), 0u);
  EXPECT_EQ(f.state.key_handlers.count(second.id), 1u);
}

}  // namespace
}  // namespace folivex
