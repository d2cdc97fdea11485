#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "windows_desktop/x11/xcb_connection.h"

namespace folivex::test_support {

// Whether the rig started a window manager (openbox) or none.
bool window_manager_running();

// Waits up to 10 s for `condition`; true when it came true.
bool wait_until(const std::function<bool()>& condition);

struct WindowSpec {
  std::optional<std::string> net_wm_name;  // UTF-8
  std::optional<std::string> wm_name;      // bytes as given
  std::string wm_name_type = "STRING";
  std::optional<std::uint32_t> pid;  // _NET_WM_PID
  int x = 100;
  int y = 100;
  int width = 200;
  int height = 150;
  bool override_redirect = false;
  std::uint32_t event_mask = 0;
};

// The test's own client of the display: creates windows and reads what the window manager and
// the server say about them, independently of the backend under test. Its windows go when it
// disconnects.
class TestClient {
 public:
  TestClient();
  ~TestClient();

  xcb_connection_t* get() const { return _connection; }
  xcb_window_t root() const { return _screen->root; }
  int screen_width() const { return _screen->width_in_pixels; }
  int screen_height() const { return _screen->height_in_pixels; }
  xcb_atom_t atom(const std::string& name);
  void sync();

  // Creates the window; with `map`, maps it and waits until it is shown (managed by the window
  // manager when there is one).
  xcb_window_t create_window(const WindowSpec& shape, bool map = true);
  void destroy_window(xcb_window_t window);
  // Asks the window manager to minimise the window and waits until it is (ICCCM WM_CHANGE_STATE).
  void iconify(xcb_window_t window);
  // Asks the window manager to maximise the window and waits until it is.
  void maximise(xcb_window_t window);
  // Fills a window with pixels pixel(x, y) = 0x00RRGGBB.
  void paint(xcb_window_t window, int width, int height,
             const std::function<std::uint32_t(int, int)>& pixel);

  std::optional<std::uint32_t> wm_state(xcb_window_t window);
  bool has_net_wm_state(xcb_window_t window, const std::string& state);
  bool is_viewable(xcb_window_t window);
  // _NET_ACTIVE_WINDOW with a window manager, else the focus window.
  xcb_window_t active_window();
  // Top-level windows from top to bottom (_NET_CLIENT_LIST_STACKING or QueryTree).
  std::vector<xcb_window_t> stacking_top_first();

  // The next event that `wanted` accepts, waiting up to 10 s; others are dropped.
  XcbReply<xcb_generic_event_t> wait_for_event(
      const std::function<bool(const xcb_generic_event_t&)>& wanted);

  // Selects XInput 2 raw key and button presses on the root for every master device.
  void select_raw_input();
  // Of raw events selected above, the next key or button press: (event type, detail).
  std::optional<std::pair<int, std::uint32_t>> next_raw_press();

  // The number of clients the server has (X-Resource).
  int client_count();
  xcb_keycode_t keycode(std::uint32_t keysym);

 private:
  std::vector<std::uint32_t> property_items(xcb_window_t window, const std::string& name,
                                            xcb_atom_t type);
  void send_to_root(xcb_window_t window, const std::string& type,
                    std::initializer_list<std::uint32_t> data);

  xcb_connection_t* _connection = nullptr;
  const xcb_screen_t* _screen = nullptr;
  std::map<std::string, xcb_atom_t> _atoms;
  std::uint8_t _xinput_opcode = 0;
};

}  // namespace folivex::test_support
