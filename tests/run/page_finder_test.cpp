#include "run/page_finder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "fake_desktop.h"
#include "support/expect_throw.h"
#include "window_pictures.h"

namespace folivex {
namespace {

using test_support::FakeClock;
using test_support::FakeDesktop;
using test_support::WHITE;
using test_support::WINDOW_GREY;
using test_support::WindowPicture;
using Strings = std::vector<std::string>;

constexpr WindowHandle WINDOW = 77;
// The window's content on the screen, and the page within it.
constexpr Rect WINDOW_RECT{100, 50, 500, 350};
constexpr Rect PAGE{60, 30, 340, 270};
constexpr Rect PAGE_ON_SCREEN{160, 80, 440, 320};

// Page `number` as the window shows it.
Screenshot window_showing(int number) {
  WindowPicture picture(WINDOW_RECT.right - WINDOW_RECT.left, WINDOW_RECT.bottom - WINDOW_RECT.top,
                        WINDOW_GREY);
  picture.fill(PAGE, WHITE).text(Rect{80, 50, 320, 250}, number);
  return picture.shot(PixelLayout::BGRX);
}

// The turns the desktop was asked for: the key, or "click".
Strings turns_of(const FakeDesktop& desktop) {
  Strings turns;
  for (const Settings& s : desktop.turn_settings) {
    turns.push_back(s.input_method == METHOD_KEYBOARD ? s.key : "click");
  }
  return turns;
}

// The calls that change the desktop or frame the search, in order.
Strings outline_of(const FakeDesktop& desktop) {
  Strings outline;
  for (const std::string& call : desktop.calls) {
    if (call.rfind("capture", 0) == 0 || call.rfind("ensure_", 0) == 0) continue;
    outline.push_back(call);
  }
  return outline;
}

struct Viewer {
  // Which turns move the book: +1 forward, -1 back, 0 ignored; by key or "click".
  std::function<int(const std::string& turn)> step;
};

struct SearchCase {
  std::string name;
  Settings settings;
  Viewer viewer;
  std::optional<Rect> page;
  Strings turns;
  Strings notes;
};

Settings keyboard(const char* key) {
  return Settings{.key = key, .input_method = METHOD_KEYBOARD};
}

const Settings CLICK{.input_method = METHOD_CLICK, .click_point = Point{450, 300}};

int forward_right(const std::string& turn) {
  return turn == KEY_RIGHT || turn == "click" ? 1 : turn == KEY_LEFT ? -1 : 0;
}

const SearchCase CASES[] = {
    {"Right turns and Left turns back",
     keyboard(KEY_RIGHT),
     {forward_right},
     PAGE_ON_SCREEN,
     {KEY_RIGHT, KEY_LEFT},
     {}},
    {"Left turns and Right turns back",
     keyboard(KEY_LEFT),
     {[](const std::string& turn) { return -forward_right(turn); }},
     PAGE_ON_SCREEN,
     {KEY_LEFT, KEY_RIGHT},
     {}},
    {"a click turns and stays turned",
     CLICK,
     {forward_right},
     PAGE_ON_SCREEN,
     {"click"},
     {CLICK_MOVED_ON_MESSAGE}},
    {"a viewer that ignores the key is not turned back",
     keyboard(KEY_RIGHT),
     {[](const std::string&) { return 0; }},
     std::nullopt,
     {KEY_RIGHT},
     {NO_PAGE_CHANGE_MESSAGE}},
    {"a viewer that does not turn back is said so",
     keyboard(KEY_RIGHT),
     {[](const std::string& turn) { return turn == KEY_RIGHT ? 1 : 0; }},
     PAGE_ON_SCREEN,
     {KEY_RIGHT, KEY_LEFT},
     {NOT_TURNED_BACK_MESSAGE}},
};

TEST(PageFinder, TurnsFindsThePageOnTheScreenAndTurnsBackWhereAKeyCan) {
  for (const SearchCase& c : CASES) {
    SCOPED_TRACE(c.name);
    FakeDesktop desktop;
    FakeClock clock;
    desktop.window = WINDOW_RECT;
    desktop.screen = [&](const Rect& area) {
      EXPECT_EQ(area, WINDOW_RECT);
      int page = 1;
      for (const std::string& turn : turns_of(desktop)) page += c.viewer.step(turn);
      return window_showing(page);
    };
    CancelSignal cancel;
    const PageSearch search = PageFinder(desktop, 1.0, clock).find({c.settings, WINDOW}, cancel);
    EXPECT_EQ(search.page, c.page);
    EXPECT_EQ(search.notes, c.notes);
    EXPECT_FALSE(search.cancelled);
    EXPECT_EQ(turns_of(desktop), c.turns);
    Strings outline{"watch_cancel", "activate 77", "window_rect 77"};
    for (std::size_t i = 0; i < c.turns.size(); ++i) outline.push_back("turn_page 77");
    outline.push_back("unwatch_cancel 42");
    EXPECT_EQ(outline_of(desktop), outline);
  }
}

TEST(PageFinder, ACaretSizedChangeIsNoPageAndIsNotTurnedBack) {
  FakeDesktop desktop;
  FakeClock clock;
  desktop.window = WINDOW_RECT;
  desktop.screen = [&](const Rect&) {
    Screenshot shot = window_showing(1);
    if (!desktop.turn_settings.empty()) shot.pixels[(100 * 400 + 150) * 4] = 0;
    return shot;
  };
  CancelSignal cancel;
  const PageSearch search =
      PageFinder(desktop, 0.0, clock).find({keyboard(KEY_RIGHT), WINDOW}, cancel);
  EXPECT_EQ(search, (PageSearch{.notes = {SMALL_PAGE_CHANGE_MESSAGE}}));
  EXPECT_EQ(turns_of(desktop), (Strings{KEY_RIGHT}));
}

TEST(PageFinder, RefusesWithoutAWindowOrAClickPointBeforeTouchingTheDesktop) {
  FakeDesktop desktop;
  CancelSignal cancel;
  EXPECT_THROW_MSG(PageFinder(desktop).find({keyboard(KEY_RIGHT), 0}, cancel), InvalidValueError,
                   "ウィンドウ未選択");
  EXPECT_THROW_MSG(
      PageFinder(desktop).find({Settings{.input_method = METHOD_CLICK}, WINDOW}, cancel),
      InvalidValueError, "クリック位置を選択してください");
  EXPECT_TRUE(desktop.calls.empty());
}

TEST(PageFinder, EscCancelsAndAFailurePassesOutBothEndingTheWatch) {
  struct Case {
    std::string name;
    std::string hook;  // the call before which Esc is pressed, or that fails
    bool fails;
  };
  for (const Case& c : {Case{"Esc while waiting for the turn", "turn_page#1", false},
                        Case{"the window closed", "window_rect#1", true},
                        Case{"the window lost the front", "ensure_in_front#3", true}}) {
    SCOPED_TRACE(c.name);
    FakeDesktop desktop;
    FakeClock clock;
    desktop.screen = [&](const Rect&) { return window_showing(int(desktop.turn_settings.size())); };
    if (c.fails) {
      desktop.failures[c.hook] = [] {
        throw RunTimeError("対象ウィンドウからフォーカスが移動したため中断しました");
      };
    } else {
      desktop.hooks[c.hook] = [&] { desktop.press_escape(); };
    }
    CancelSignal cancel;
    PageFinder finder(desktop, 0.0, clock);
    if (c.fails) {
      EXPECT_THROW_MSG(finder.find({keyboard(KEY_RIGHT), WINDOW}, cancel), RunTimeError,
                       "対象ウィンドウからフォーカスが移動したため中断しました");
    } else {
      EXPECT_EQ(finder.find({keyboard(KEY_RIGHT), WINDOW}, cancel), PageSearch{.cancelled = true});
      EXPECT_LE(desktop.turn_settings.size(), 1u) << "nothing turns after Esc";
    }
    EXPECT_EQ(desktop.calls.back(), "unwatch_cancel 42");
  }
}

}  // namespace
}  // namespace folivex
