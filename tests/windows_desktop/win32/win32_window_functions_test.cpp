// The window and process functions on a real desktop, with windows of this process and of a
// second one: listing, titles, processes, window states and the foreground.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "windows_desktop/desktop_facilities.h"
#include "windows_desktop/win32/test_desktop.h"
#include "windows_desktop/win32/win32_keyboard_hook.h"
#include "windows_desktop/win32/win32_screen_input.h"
#include "windows_desktop/win32/win32_text.h"
#include "windows_desktop/win32/win32_window_functions.h"

namespace folivex {
namespace {

using test_support::OtherProcessWindow;
using test_support::TestWindow;
using test_support::wait_until;
using test_support::WindowOptions;

constexpr std::uint32_t PROCESS_QUERY_LIMITED = 0x1000;  // PROCESS_QUERY_LIMITED_INFORMATION
constexpr std::uint32_t PATH_UNITS = 32768;

WindowOptions titled(const std::wstring& title, int show = SW_SHOWNORMAL) {
  WindowOptions options;
  options.title = title;
  options.show = show;
  return options;
}

// What the window registry reads of one window.
struct Seen {
  bool visible = false;
  std::string title;
  std::uint32_t process_id = 0;
  std::string executable;

  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out) {
  *out << "{visible " << seen.visible << ", \"" << seen.title.substr(0, 40) << "\", process "
       << seen.process_id << ", " << seen.executable << "}";
}

Seen look_at(WindowFunctions& windows, std::uint64_t hwnd) {
  Seen seen{windows.is_window_visible(hwnd), windows.get_window_text(hwnd),
            windows.get_window_thread_process_id(hwnd), "<not opened>"};
  if (const auto process = windows.open_process(PROCESS_QUERY_LIMITED, false, seen.process_id)) {
    seen.executable =
        windows.query_full_process_image_name(*process, 0, PATH_UNITS).value_or("<query failed>");
    windows.close_handle(*process);
  }
  return seen;
}

// The listed windows that are among `ours`, in listed order: the desktop has others too.
std::vector<std::uint64_t> listed_among(const std::vector<std::uint64_t>& listed,
                                        const std::vector<std::uint64_t>& ours) {
  std::vector<std::uint64_t> found;
  for (const std::uint64_t window : listed) {
    if (std::find(ours.begin(), ours.end(), window) != ours.end()) found.push_back(window);
  }
  return found;
}

std::string own_executable() {
  return utf8_from_utf16(test_support::own_executable());
}

TEST(Win32Windows, ListsEveryTopLevelWindowTopFirstWithTitleAndProcess) {
  Win32WindowFunctions windows;
  const std::uint32_t own_process = GetCurrentProcessId();
  const std::string own = own_executable();
  const std::wstring long_title = std::wstring(3000, L'x') + L" end";

  // Created bottom to top; each new window goes on top.
  TestWindow latin(titled(L"Caf\u00e9 cr\u00e8me"));
  TestWindow japanese(titled(L"本の題名 — 第1巻"));
  TestWindow astral(titled(L"\xD834\xDD1E clef"));
  TestWindow lone(titled(L"lone \xD800 half"));
  TestWindow long_one(titled(long_title));
  OtherProcessWindow viewer(L"ビューア 本");
  TestWindow untitled(titled(L""));
  TestWindow hidden(titled(L"never shown", -1));

  const std::vector<std::uint64_t> top_first = {
      hidden.handle(), untitled.handle(), viewer.handle(),   long_one.handle(),
      lone.handle(),   astral.handle(),   japanese.handle(), latin.handle()};
  // The other process's window settles into the stack in its own time under a loaded Wine.
  wait_until([&] { return listed_among(windows.enum_windows(), top_first) == top_first; });
  EXPECT_EQ(listed_among(windows.enum_windows(), top_first), top_first);

  const std::vector<Seen> expected = {
      {false, "never shown", own_process, own},
      {true, "", own_process, own},
      {true, "ビューア 本", viewer.process_id(), utf8_from_utf16(OtherProcessWindow::executable())},
      {true, std::string(3000, 'x') + " end", own_process, own},
      {true, "lone \xED\xA0\x80 half", own_process, own},
      {true, "\xF0\x9D\x84\x9E clef", own_process, own},
      {true, "本の題名 — 第1巻", own_process, own},
      {true, "Café crème", own_process, own},
  };
  for (std::size_t i = 0; i < top_first.size(); ++i) {
    EXPECT_EQ(look_at(windows, top_first[i]), expected[i]) << "window " << i;
  }
}

TEST(Win32Windows, ProcessQueriesThatCannotBeAnsweredGiveNothing) {
  Win32WindowFunctions windows;
  EXPECT_FALSE(windows.open_process(PROCESS_QUERY_LIMITED, false, 0).has_value());
  EXPECT_FALSE(windows.open_process(PROCESS_QUERY_LIMITED, false, 0xFFFFFFF0).has_value());

  const std::string own = own_executable();
  const auto self = windows.open_process(PROCESS_QUERY_LIMITED, false, GetCurrentProcessId());
  ASSERT_TRUE(self.has_value());
  const auto units = static_cast<std::uint32_t>(test_support::own_executable().size());
  struct Case {
    std::uint32_t buffer_units;
    std::optional<std::string> path;
  };
  // The buffer must hold the path and its NUL.
  for (const Case& c : {Case{PATH_UNITS, own}, Case{units + 1, own}, Case{units, std::nullopt},
                        Case{0, std::nullopt}}) {
    EXPECT_EQ(windows.query_full_process_image_name(*self, 0, c.buffer_units), c.path)
        << c.buffer_units << " units";
  }
  windows.close_handle(*self);

  // A handle without the right to query it.
  const auto synchronise_only = windows.open_process(SYNCHRONIZE, false, GetCurrentProcessId());
  ASSERT_TRUE(synchronise_only.has_value());
  EXPECT_FALSE(windows.query_full_process_image_name(*synchronise_only, 0, PATH_UNITS).has_value());
  windows.close_handle(*synchronise_only);

  // A window that is gone has no title and no process.
  TestWindow gone(titled(L"gone"));
  const std::uint64_t handle = gone.handle();
  gone.destroy();
  EXPECT_EQ(windows.get_window_text(handle), "");
  EXPECT_EQ(windows.get_window_thread_process_id(handle), 0u);
}

// What IsWindow, IsIconic and IsWindowVisible answer for windows in every state, in this
// process and in another.
TEST(Win32Windows, TellsWhetherAWindowExistsIsMinimisedAndIsVisible) {
  Win32WindowFunctions windows;
  std::vector<std::unique_ptr<TestWindow>> own;
  std::vector<std::unique_ptr<OtherProcessWindow>> other;
  auto own_window = [&](int show) {
    own.push_back(std::make_unique<TestWindow>(titled(L"own", show)));
    return own.back()->handle();
  };
  auto other_window = [&](const std::wstring& show) {
    other.push_back(std::make_unique<OtherProcessWindow>(L"other", show));
    return other.back()->handle();
  };
  struct Case {
    const char* name;
    std::function<std::uint64_t()> make;
    bool exists;
    bool iconic;
    bool visible;
  };
  const Case cases[] = {
      {"shown", [&] { return own_window(SW_SHOWNORMAL); }, true, false, true},
      {"never shown", [&] { return own_window(-1); }, true, false, false},
      {"minimised", [&] { return own_window(SW_SHOWMINIMIZED); }, true, true, true},
      {"maximised", [&] { return own_window(SW_SHOWMAXIMIZED); }, true, false, true},
      {"hidden after being shown",
       [&] {
         const std::uint64_t handle = own_window(SW_SHOWNORMAL);
         ShowWindow(own.back()->hwnd(), SW_HIDE);
         return handle;
       },
       true, false, false},
      {"destroyed",
       [&] {
         const std::uint64_t handle = own_window(SW_SHOWNORMAL);
         own.back()->destroy();
         return handle;
       },
       false, false, false},
      {"other process, shown", [&] { return other_window(L"normal"); }, true, false, true},
      {"other process, minimised", [&] { return other_window(L"minimised"); }, true, true, true},
      {"other process, maximised", [&] { return other_window(L"maximised"); }, true, false, true},
      {"other process, hidden", [&] { return other_window(L"hidden"); }, true, false, false},
      {"other process, closed",
       [&] {
         const std::uint64_t handle = other_window(L"normal");
         other.back()->close();
         return handle;
       },
       false, false, false},
      {"no window", [] { return std::uint64_t{0}; }, false, false, false},
      {"a handle never given out", [] { return std::uint64_t{1} << 40; }, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t hwnd = c.make();
    EXPECT_EQ(windows.is_window(hwnd), c.exists);
    EXPECT_EQ(windows.is_iconic(hwnd), c.iconic);
    EXPECT_EQ(windows.is_window_visible(hwnd), c.visible);
  }
}

// True when `upper` lies above `lower` on the desktop.
bool lies_above(HWND upper, HWND lower) {
  for (HWND window = GetTopWindow(nullptr); window != nullptr;
       window = GetWindow(window, GW_HWNDNEXT)) {
    if (window == upper) return true;
    if (window == lower) return false;
  }
  return false;
}

// The two windows overlap, so that the one left below would show through the other in a
// screenshot: the foreground window is the one on top too, which Wine's virtual desktop does not
// do by itself.
TEST(Win32Windows, TheForegroundMovesBetweenProcessesAndTheWindowComesOnTop) {
  Win32WindowFunctions windows;
  TestWindow own(titled(L"own"));
  OtherProcessWindow other(L"other", L"normal", 150, 120);
  const struct {
    HWND target;
    HWND other;
  } turns[] = {{own.hwnd(), other.hwnd()}, {other.hwnd(), own.hwnd()}, {own.hwnd(), other.hwnd()}};
  for (const auto& turn : turns) {
    const std::uint64_t target = test_support::handle_of(turn.target);
    windows.set_foreground_window(target);
    EXPECT_TRUE(wait_until([&] { return windows.get_foreground_window() == target; }));
    EXPECT_TRUE(wait_until([&] { return lies_above(turn.target, turn.other); }));
  }
}

// The steps of activating a target: restore it only when it is minimised, then bring it to the
// front. A maximised window comes back maximised.
TEST(Win32Windows, AMinimisedWindowIsRestoredAsItWasAndBroughtToTheFront) {
  Win32WindowFunctions windows;
  struct Case {
    const char* name;
    bool other_process;
    bool maximised;
    bool minimised;
  };
  const Case cases[] = {
      {"own, normal", false, false, true},
      {"own, maximised", false, true, true},
      {"own, maximised, not minimised", false, true, false},
      {"other process, normal", true, false, true},
      {"other process, maximised", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const wchar_t* show = c.maximised ? L"maximised" : L"normal";
    std::unique_ptr<TestWindow> own;
    std::unique_ptr<OtherProcessWindow> other;
    if (c.other_process) {
      other = std::make_unique<OtherProcessWindow>(L"target", show);
    } else {
      own = std::make_unique<TestWindow>(
          titled(L"target", c.maximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL));
    }
    const HWND target = c.other_process ? other->hwnd() : own->hwnd();
    const std::uint64_t hwnd = test_support::handle_of(target);
    TestWindow in_front(titled(L"in front"));
    if (c.minimised) {
      ShowWindow(target, SW_MINIMIZE);
      ASSERT_TRUE(wait_until([&] { return windows.is_iconic(hwnd); }));
    }

    ASSERT_TRUE(windows.is_window(hwnd));
    if (windows.is_iconic(hwnd)) windows.show_window_restore(hwnd);
    windows.set_foreground_window(hwnd);

    EXPECT_TRUE(wait_until([&] { return windows.get_foreground_window() == hwnd; }));
    EXPECT_TRUE(wait_until([&] { return !windows.is_iconic(hwnd); }));
    EXPECT_TRUE(windows.is_window_visible(hwnd));
    EXPECT_EQ(IsZoomed(target) != FALSE, c.maximised);
  }
}

TEST(Win32Windows, ThePlatformsFacilitiesAreTheWin32Ones) {
  const auto facilities = platform_facilities();
  EXPECT_NE(dynamic_cast<Win32ScreenInput*>(facilities->screen_input().get()), nullptr);
  EXPECT_NE(dynamic_cast<Win32KeyboardHook*>(facilities->keyboard_hook().get()), nullptr);
  const auto windows = facilities->window_functions();
  ASSERT_NE(dynamic_cast<Win32WindowFunctions*>(windows.get()), nullptr);
  TestWindow own(titled(L"own"));
  EXPECT_TRUE(windows->is_window(own.handle()));
}

}  // namespace
}  // namespace folivex
