// The window functions on a real X display: listing, activation and the foreground test.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "windows_desktop/desktop.h"
#include "windows_desktop/window_repository.h"
#include "windows_desktop/x11/test_client.h"
#include "windows_desktop/x11/x11_facilities.h"
#include "windows_desktop/x11/x11_screen_input.h"
#include "windows_desktop/x11/x11_window_functions.h"

extern char** environ;

namespace folivex {
namespace {

using test_support::TestClient;
using test_support::wait_until;
using test_support::window_manager_running;
using test_support::WindowSpec;

constexpr std::uint32_t XK_LEFT = 0xff51;
constexpr std::uint32_t XK_RIGHT = 0xff53;

std::string own_executable() {
  return std::filesystem::read_symlink("/proc/self/exe").string();
}

WindowSpec titled(const std::string& title) {
  WindowSpec shape;
  shape.net_wm_name = title;
  return shape;
}

// The listed windows that belong to `ours`, in listed order: the display may still show windows
// of earlier tests while the server tears them down.
std::vector<WindowInfo> listed_among(const std::vector<WindowInfo>& listed,
                                     const std::vector<xcb_window_t>& ours) {
  std::vector<WindowInfo> found;
  for (const WindowInfo& window : listed) {
    if (std::find(ours.begin(), ours.end(), window.hwnd) != ours.end()) found.push_back(window);
  }
  return found;
}

// A real program of the system, started for the test and ended by its PID.
class Feh {
 public:
  Feh(const std::filesystem::path& image, const std::string& title) {
    const std::string program = "/usr/bin/feh";
    std::vector<std::string> args = {program,      "--title",        title,
                                     "--geometry", "120x90+300+200", image.string()};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&_pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("cannot start feh");
    }
  }
  ~Feh() {
    kill(_pid, SIGTERM);
    waitpid(_pid, nullptr, 0);
  }
  pid_t pid() const { return _pid; }

 private:
  pid_t _pid = 0;
};

// A small binary PPM image for feh.
std::filesystem::path write_image(const std::filesystem::path& folder) {
  const auto path = folder / "page.ppm";
  std::ofstream out(path, std::ios::binary);
  out << "P6 16 12 255\n";
  for (int i = 0; i < 16 * 12; ++i) out << '\x20' << '\x90' << '\xd0';
  return path;
}

class X11Windows : public ::testing::Test {
 protected:
  std::shared_ptr<X11Facilities> _facilities = std::make_shared<X11Facilities>();
  WindowRepository _repository{_facilities};
  WindowsDesktop _desktop{*_facilities};
  TestClient _client;
};

TEST_F(X11Windows, ListsVisibleTitledWindowsTopFirstWithTitlesAndExecutables) {
  WindowSpec latin1;
  latin1.wm_name = "Caf\xe9 cr\xe8me";
  WindowSpec utf8_wm_name;
  utf8_wm_name.wm_name = "Ünïcödé WM_NAME";
  utf8_wm_name.wm_name_type = "UTF8_STRING";
  WindowSpec both = titled("本の題名 — 第1巻");
  both.wm_name = "ignored when _NET_WM_NAME is there";
  WindowSpec compound;
  compound.wm_name = "compound";
  compound.wm_name_type = "COMPOUND_TEXT";
  WindowSpec with_pid = titled("with _NET_WM_PID");
  with_pid.pid = static_cast<std::uint32_t>(getpid());
  WindowSpec gone_process = titled("process gone");
  gone_process.pid = 0x3ffffff0;  // above any pid_max
  WindowSpec untitled;
  untitled.net_wm_name = "";

  // Created bottom to top.
  const xcb_window_t w_latin1 = _client.create_window(latin1);
  const xcb_window_t w_utf8 = _client.create_window(utf8_wm_name);
  const xcb_window_t w_both = _client.create_window(both);
  const xcb_window_t w_compound = _client.create_window(compound);
  const xcb_window_t w_pid = _client.create_window(with_pid);
  const xcb_window_t w_gone = _client.create_window(gone_process);
  const xcb_window_t w_untitled = _client.create_window(untitled);
  const xcb_window_t w_unmapped = _client.create_window(titled("never shown"), false);
  const std::vector<xcb_window_t> ours = {w_latin1, w_utf8, w_both,     w_compound,
                                          w_pid,    w_gone, w_untitled, w_unmapped};

  const std::string exe = own_executable();
  const std::vector<WindowInfo> expected = {
      {w_gone, "process gone", ""},      {w_pid, "with _NET_WM_PID", exe},
      {w_both, "本の題名 — 第1巻", exe},  // no _NET_WM_PID: the server names the process
      {w_utf8, "Ünïcödé WM_NAME", exe},  {w_latin1, "Café crème", exe},
  };
  EXPECT_EQ(listed_among(_repository.list_windows(), ours), expected);

  std::vector<WindowTitle> titles;
  for (const WindowInfo& window : expected) titles.push_back({window.hwnd, window.title});
  std::vector<WindowTitle> listed_titles;
  for (const WindowTitle& title : _repository.list_titles()) {
    if (std::find(ours.begin(), ours.end(), title.hwnd) != ours.end()) {
      listed_titles.push_back(title);
    }
  }
  EXPECT_EQ(listed_titles, titles);

  const auto found = _repository.find("本の題名 — 第1巻", exe);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->hwnd, w_both);
}

TEST_F(X11Windows, ListsARealProgramWithItsExecutable) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / "feh-test";
  std::filesystem::create_directories(folder);
  const xcb_window_t below = _client.create_window(titled("below the viewer"));
  Feh feh(write_image(folder), "ビューア 本");
  std::optional<WindowInfo> viewer;
  ASSERT_TRUE(wait_until([&] {
    viewer = _repository.find("ビューア 本", "/USR/BIN/FEH");
    return viewer.has_value();
  })) << "feh's window was not listed";
  EXPECT_EQ(viewer->executable, std::filesystem::canonical("/usr/bin/feh").string());
  const auto listed =
      listed_among(_repository.list_windows(), {static_cast<xcb_window_t>(viewer->hwnd), below});
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].hwnd, viewer->hwnd) << "the newer window is on top";
}

TEST_F(X11Windows, ActivateBringsAWindowToTheFrontAndFocusesIt) {
  const xcb_window_t target = _client.create_window(titled("target"));
  const xcb_window_t other = _client.create_window(titled("other"));
  _desktop.activate(target);
  EXPECT_TRUE(wait_until([&] { return _client.active_window() == target; }));
  EXPECT_TRUE(wait_until([&] { return _client.stacking_top_first().front() == target; }));
  EXPECT_TRUE(_client.is_viewable(other));
}

TEST_F(X11Windows, ActivateRestoresAMinimisedWindowAsItWas) {
  if (!window_manager_running()) GTEST_SKIP() << "minimising needs a window manager";
  struct Case {
    const char* name;
    bool maximised;
  };
  for (const Case& c : {Case{"normal", false}, Case{"maximised", true}}) {
    SCOPED_TRACE(c.name);
    const xcb_window_t target = _client.create_window(titled(c.name));
    if (c.maximised) _client.maximise(target);
    const xcb_window_t other = _client.create_window(titled("in front"));
    _client.iconify(target);

    _desktop.activate(target);
    EXPECT_TRUE(wait_until([&] { return _client.is_viewable(target); }));
    EXPECT_TRUE(wait_until([&] { return _client.active_window() == target; }));
    EXPECT_TRUE(wait_until([&] { return _client.stacking_top_first().front() == target; }));
    EXPECT_EQ(_client.wm_state(target), 1u) << "normal state";
    EXPECT_FALSE(_client.has_net_wm_state(target, "_NET_WM_STATE_HIDDEN"));
    EXPECT_EQ(_client.has_net_wm_state(target, "_NET_WM_STATE_MAXIMIZED_VERT"), c.maximised);
    _client.destroy_window(other);
    _client.destroy_window(target);
  }
}

TEST_F(X11Windows, ActivateLeavesAMaximisedWindowMaximised) {
  if (!window_manager_running()) GTEST_SKIP() << "maximising needs a window manager";
  const xcb_window_t target = _client.create_window(titled("maximised"));
  _client.maximise(target);
  _client.create_window(titled("in front"));
  _desktop.activate(target);
  EXPECT_TRUE(wait_until([&] { return _client.active_window() == target; }));
  EXPECT_TRUE(_client.has_net_wm_state(target, "_NET_WM_STATE_MAXIMIZED_VERT"));
  EXPECT_TRUE(_client.has_net_wm_state(target, "_NET_WM_STATE_MAXIMIZED_HORZ"));
}

// What IsWindow, IsIconic and IsWindowVisible answer for windows in every state.
TEST_F(X11Windows, TellsWhetherAWindowExistsIsMinimisedAndIsVisible) {
  X11WindowFunctions windows;
  struct Case {
    const char* name;
    std::function<xcb_window_t()> make;
    bool exists;
    bool iconic;
    bool visible;
  };
  std::vector<Case> cases = {
      {"shown", [&] { return _client.create_window(titled("shown")); }, true, false, true},
      {"never shown", [&] { return _client.create_window(titled("never shown"), false); }, true,
       false, false},
      {"withdrawn",
       [&] {
         const xcb_window_t window = _client.create_window(titled("withdrawn"));
         xcb_unmap_window(_client.get(), window);
         _client.sync();
         EXPECT_TRUE(wait_until([&] {
           const auto listed = _client.stacking_top_first();
           const bool managed = window_manager_running() &&
                                std::find(listed.begin(), listed.end(), window) != listed.end();
           return !_client.is_viewable(window) && !managed;
         }));
         return window;
       },
       true, false, false},
      {"destroyed",
       [&] {
         const xcb_window_t window = _client.create_window(titled("destroyed"));
         _client.destroy_window(window);
         return window;
       },
       false, false, false},
  };
  if (window_manager_running()) {
    // Minimised windows stay visible, as on Windows.
    cases.push_back({"minimised",
                     [&] {
                       const xcb_window_t window = _client.create_window(titled("minimised"));
                       _client.iconify(window);
                       return window;
                     },
                     true, true, true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const xcb_window_t window = c.make();
    EXPECT_EQ(windows.is_window(window), c.exists);
    EXPECT_EQ(windows.is_iconic(window), c.iconic);
    EXPECT_EQ(windows.is_window_visible(window), c.visible);
  }
  EXPECT_FALSE(windows.is_window(0));
  EXPECT_FALSE(windows.is_window(WindowHandle{1} << 40));
}

// ShowWindow(SW_RESTORE) alone restores a minimised window, without activating it.
TEST_F(X11Windows, RestoreAloneBringsBackAMinimisedWindow) {
  if (!window_manager_running()) GTEST_SKIP() << "minimising needs a window manager";
  X11WindowFunctions windows;
  const xcb_window_t target = _client.create_window(titled("minimised"));
  _client.iconify(target);
  windows.show_window_restore(target);
  EXPECT_TRUE(wait_until([&] { return _client.is_viewable(target); }));
  EXPECT_TRUE(wait_until([&] { return !windows.is_iconic(target); }));
}

// The rectangle shows the window's own pixels: its content, not the frame a window manager puts
// around it, wherever the window manager placed it.
TEST_F(X11Windows, WindowRectIsWhereTheWindowsContentShows) {
  WindowSpec shape = titled("content");
  shape.width = 160;
  shape.height = 120;
  const xcb_window_t window = _client.create_window(shape);
  const auto colour = [](int x, int y) { return std::uint32_t(x << 16 | y << 8 | (x + y) % 256); };
  _client.paint(window, shape.width, shape.height, colour);
  _desktop.activate(window);
  ASSERT_TRUE(wait_until([&] { return _client.active_window() == window; }));
  const Rect rect = _desktop.window_rect(window);
  ASSERT_EQ(rect.width(), shape.width);
  ASSERT_EQ(rect.height(), shape.height);
  const auto shows_the_content = [&] {
    const Screenshot shot = _desktop.capture(rect);
    for (int y = 0; y < shape.height; ++y) {
      for (int x = 0; x < shape.width; ++x) {
        const std::uint8_t* p = &shot.pixels[std::size_t(y * shape.width + x) * 4];
        if (std::uint32_t(p[2] << 16 | p[1] << 8 | p[0]) != colour(x, y)) return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(wait_until(shows_the_content)) << "at " << rect.left << "," << rect.top;
}

TEST_F(X11Windows, ActivateOfAClosedWindowFails) {
  const xcb_window_t closed = _client.create_window(titled("closed"));
  _client.destroy_window(closed);
  for (const WindowHandle hwnd : {WindowHandle{closed}, WindowHandle{1} << 40}) {
    try {
      _desktop.activate(hwnd);
      ADD_FAILURE() << "activated " << hwnd;
    } catch (const InvalidValueError& error) {
      EXPECT_STREQ(error.what(), "選択したウィンドウは閉じられています");
    }
  }
}

// turn_page refuses when the target has lost the focus and sends nothing: the first input that
// reaches the server afterwards is a marker key pressed by the test.
TEST_F(X11Windows, TurnPageFailsAndSendsNothingWhenAnotherWindowHasTheFocus) {
  const xcb_window_t target = _client.create_window(titled("target"));
  const xcb_window_t other = _client.create_window(titled("other"));
  _desktop.activate(target);
  ASSERT_TRUE(wait_until([&] { return _client.active_window() == target; }));
  _desktop.activate(other);
  ASSERT_TRUE(wait_until([&] { return _client.active_window() == other; }));
  _client.select_raw_input();
  X11ScreenInput marker_input;

  Settings by_key;
  by_key.input_method = "keyboard";
  by_key.key = "Left";
  Settings by_click;
  by_click.input_method = "click";
  by_click.click_point = Point{150, 150};
  for (const Settings& settings : {by_key, by_click}) {
    SCOPED_TRACE(settings.input_method);
    try {
      _desktop.turn_page(settings, target);
      ADD_FAILURE() << "turned the page";
    } catch (const RunTimeError& error) {
      EXPECT_STREQ(error.what(), "対象ウィンドウからフォーカスが移動したため中断しました");
    }
    marker_input.press_key("right");
    const auto first = _client.next_raw_press();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->first, XCB_INPUT_RAW_KEY_PRESS);
    EXPECT_EQ(first->second, _client.keycode(XK_RIGHT));
  }
}

// Only activate asks whether the window exists: a target that was closed or hidden during a
// run has lost the focus, also when no other window took it.
TEST_F(X11Windows, TurnPageAfterTheTargetWentFailsWithTheFocusMessage) {
  X11WindowFunctions windows;
  struct Case {
    const char* name;
    std::function<void(xcb_window_t)> end;
  };
  const Case cases[] = {
      {"destroyed", [&](xcb_window_t window) { _client.destroy_window(window); }},
      {"withdrawn",
       [&](xcb_window_t window) {
         xcb_unmap_window(_client.get(), window);
         _client.sync();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const xcb_window_t target = _client.create_window(titled(c.name));
    _desktop.activate(target);
    ASSERT_TRUE(wait_until([&] { return windows.get_foreground_window() == target; }));
    c.end(target);
    EXPECT_TRUE(wait_until([&] { return windows.get_foreground_window() == 0; }));
    Settings settings;
    settings.input_method = "keyboard";
    try {
      _desktop.turn_page(settings, target);
      ADD_FAILURE() << "turned the page";
    } catch (const RunTimeError& error) {
      EXPECT_STREQ(error.what(), "対象ウィンドウからフォーカスが移動したため中断しました");
    }
  }
}

TEST_F(X11Windows, TurnPageSendsTheKeyOrClickToTheFocusedTarget) {
  WindowSpec shape = titled("target");
  shape.event_mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS;
  const xcb_window_t target = _client.create_window(shape);
  _desktop.activate(target);
  ASSERT_TRUE(wait_until([&] { return _client.active_window() == target; }));
  ASSERT_TRUE(wait_until([&] {
    XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(_client.get(), xcb_get_input_focus(_client.get()), nullptr));
    return focus && focus->focus == target;
  }));

  struct Case {
    std::string key;
    std::uint32_t keysym;
  };
  for (const Case& c : {Case{"Left", XK_LEFT}, Case{"Right", XK_RIGHT}}) {
    Settings settings;
    settings.input_method = "keyboard";
    settings.key = c.key;
    _desktop.turn_page(settings, target);
    const auto press = _client.wait_for_event(
        [](const xcb_generic_event_t& e) { return (e.response_type & 0x7f) == XCB_KEY_PRESS; });
    ASSERT_TRUE(press) << c.key;
    const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(*press);
    EXPECT_EQ(key.detail, _client.keycode(c.keysym)) << c.key;
    EXPECT_EQ(key.event, target);
    EXPECT_EQ(press->response_type & 0x80, 0) << "not marked as sent by a client";
  }

  // The window sits at (100, 100) in its frame's client area; click inside it.
  XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
      _client.get(), xcb_translate_coordinates(_client.get(), target, _client.root(), 0, 0),
      nullptr));
  ASSERT_TRUE(origin);
  Settings settings;
  settings.input_method = "click";
  settings.click_point = Point{origin->dst_x + 17, origin->dst_y + 23};
  _desktop.turn_page(settings, target);
  const auto click = _client.wait_for_event(
      [](const xcb_generic_event_t& e) { return (e.response_type & 0x7f) == XCB_BUTTON_PRESS; });
  ASSERT_TRUE(click);
  const auto& button = reinterpret_cast<const xcb_button_press_event_t&>(*click);
  EXPECT_EQ(button.detail, 1);
  EXPECT_EQ(button.event_x, 17);
  EXPECT_EQ(button.event_y, 23);
}

}  // namespace
}  // namespace folivex
