#include "windows_desktop/x11/test_client.h"

#include <poll.h>
#include <xcb/res.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace folivex::test_support {
namespace {

constexpr auto PATIENCE = std::chrono::seconds(10);
constexpr std::uint32_t NORMAL_STATE = 1;
constexpr std::uint32_t ICONIC_STATE = 3;

}  // namespace

bool window_manager_running() {
  const char* window_manager = std::getenv("FOLIVEX_TEST_WINDOW_MANAGER");
  return window_manager == nullptr || std::string(window_manager) != "none";
}

bool wait_until(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TestClient::TestClient() {
  _connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(_connection) != 0) {
    xcb_disconnect(_connection);
    throw std::runtime_error("the test cannot reach the X display");
  }
  _screen = xcb_setup_roots_iterator(xcb_get_setup(_connection)).data;
}

TestClient::~TestClient() {
  xcb_disconnect(_connection);
}

xcb_atom_t TestClient::atom(const std::string& name) {
  if (const auto known = _atoms.find(name); known != _atoms.end()) return known->second;
  XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      _connection, xcb_intern_atom(_connection, 0, name.size(), name.c_str()), nullptr));
  return _atoms[name] = reply->atom;
}

void TestClient::sync() {
  XcbReply<xcb_get_input_focus_reply_t> reply(
      xcb_get_input_focus_reply(_connection, xcb_get_input_focus(_connection), nullptr));
}

xcb_window_t TestClient::create_window(const WindowSpec& shape, bool map) {
  const xcb_window_t window = xcb_generate_id(_connection);
  const std::uint32_t values[] = {_screen->black_pixel, shape.override_redirect ? 1u : 0u,
                                  shape.event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(_connection, XCB_COPY_FROM_PARENT, window, root(),
                    static_cast<std::int16_t>(shape.x), static_cast<std::int16_t>(shape.y),
                    static_cast<std::uint16_t>(shape.width),
                    static_cast<std::uint16_t>(shape.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
  if (shape.net_wm_name) {
    xcb_change_property(_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"),
                        atom("UTF8_STRING"), 8, shape.net_wm_name->size(),
                        shape.net_wm_name->data());
  }
  if (shape.wm_name) {
    xcb_change_property(_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                        atom(shape.wm_name_type), 8, shape.wm_name->size(), shape.wm_name->data());
  }
  if (shape.pid) {
    xcb_change_property(_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &*shape.pid);
  }
  if (!map) {
    sync();
    return window;
  }
  xcb_map_window(_connection, window);
  sync();
  const bool managed = !window_manager_running() || shape.override_redirect;
  if (!wait_until([&] {
        if (!is_viewable(window)) return false;
        if (managed) return true;
        const auto stacking = stacking_top_first();
        return wm_state(window) == NORMAL_STATE &&
               std::find(stacking.begin(), stacking.end(), window) != stacking.end();
      })) {
    throw std::runtime_error("a test window was not shown");
  }
  return window;
}

void TestClient::destroy_window(xcb_window_t window) {
  xcb_destroy_window(_connection, window);
  sync();
}

void TestClient::send_to_root(xcb_window_t window, const std::string& type,
                              std::initializer_list<std::uint32_t> data) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = atom(type);
  std::copy(data.begin(), data.end(), message.data.data32);
  xcb_send_event(_connection, 0, root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
  sync();
}

void TestClient::iconify(xcb_window_t window) {
  send_to_root(window, "WM_CHANGE_STATE", {ICONIC_STATE});
  if (!wait_until([&] { return wm_state(window) == ICONIC_STATE && !is_viewable(window); })) {
    throw std::runtime_error("a test window was not minimised");
  }
}

void TestClient::maximise(xcb_window_t window) {
  constexpr std::uint32_t ADD = 1;
  send_to_root(
      window, "_NET_WM_STATE",
      {ADD, atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2});
  if (!wait_until([&] {
        return has_net_wm_state(window, "_NET_WM_STATE_MAXIMIZED_VERT") &&
               has_net_wm_state(window, "_NET_WM_STATE_MAXIMIZED_HORZ");
      })) {
    throw std::runtime_error("a test window was not maximised");
  }
}

void TestClient::paint(xcb_window_t window, int width, int height,
                       const std::function<std::uint32_t(int, int)>& pixel) {
  const xcb_gcontext_t gc = xcb_generate_id(_connection);
  xcb_create_gc(_connection, gc, window, 0, nullptr);
  constexpr int ROWS_PER_REQUEST = 32;  // well under the core protocol's request size
  for (int top = 0; top < height; top += ROWS_PER_REQUEST) {
    const int rows = std::min(ROWS_PER_REQUEST, height - top);
    std::vector<std::uint32_t> data(static_cast<std::size_t>(width) * rows);
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < width; ++x) data[y * width + x] = pixel(x, top + y);
    }
    xcb_put_image(_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc,
                  static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(rows), 0,
                  static_cast<std::int16_t>(top), 0, _screen->root_depth, data.size() * 4,
                  reinterpret_cast<const std::uint8_t*>(data.data()));
  }
  xcb_free_gc(_connection, gc);
  sync();
}

std::vector<std::uint32_t> TestClient::property_items(xcb_window_t window, const std::string& name,
                                                      xcb_atom_t type) {
  XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      _connection, xcb_get_property(_connection, 0, window, atom(name), type, 0, 1024), nullptr));
  if (!reply || reply->format != 32) return {};
  const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  return {items, items + xcb_get_property_value_length(reply.get()) / 4};
}

std::optional<std::uint32_t> TestClient::wm_state(xcb_window_t window) {
  const auto items = property_items(window, "WM_STATE", atom("WM_STATE"));
  if (items.empty()) return std::nullopt;
  return items[0];
}

bool TestClient::has_net_wm_state(xcb_window_t window, const std::string& state) {
  const auto items = property_items(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
  return std::find(items.begin(), items.end(), atom(state)) != items.end();
}

bool TestClient::is_viewable(xcb_window_t window) {
  XcbReply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
      _connection, xcb_get_window_attributes(_connection, window), nullptr));
  return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

xcb_window_t TestClient::active_window() {
  if (window_manager_running()) {
    const auto items = property_items(root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return items.empty() ? XCB_NONE : items[0];
  }
  XcbReply<xcb_get_input_focus_reply_t> focus(
      xcb_get_input_focus_reply(_connection, xcb_get_input_focus(_connection), nullptr));
  return focus ? focus->focus : XCB_NONE;
}

std::vector<xcb_window_t> TestClient::stacking_top_first() {
  std::vector<xcb_window_t> windows;
  if (window_manager_running()) {
    windows = property_items(root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
  } else {
    XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(_connection, xcb_query_tree(_connection, root()), nullptr));
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
  }
  std::reverse(windows.begin(), windows.end());
  return windows;
}

XcbReply<xcb_generic_event_t> TestClient::wait_for_event(
    const std::function<bool(const xcb_generic_event_t&)>& wanted) {
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  for (;;) {
    while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(_connection)}) {
      if (wanted(*event)) return event;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || xcb_connection_has_error(_connection) != 0) return nullptr;
    pollfd fd{xcb_get_file_descriptor(_connection), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left.count()));
  }
}

void TestClient::select_raw_input() {
  XcbReply<xcb_input_xi_query_version_reply_t> version(xcb_input_xi_query_version_reply(
      _connection, xcb_input_xi_query_version(_connection, 2, 2), nullptr));
  _xinput_opcode = xcb_get_extension_data(_connection, &xcb_input_id)->major_opcode;
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t bits;
  } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
         XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
  xcb_input_xi_select_events(_connection, root(), 1, &mask.head);
  sync();
}

std::optional<std::pair<int, std::uint32_t>> TestClient::next_raw_press() {
  const auto event = wait_for_event([&](const xcb_generic_event_t& e) {
    if ((e.response_type & 0x7f) != XCB_GE_GENERIC) return false;
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(e);
    return generic.extension == _xinput_opcode &&
           (generic.event_type == XCB_INPUT_RAW_KEY_PRESS ||
            generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS);
  });
  if (!event) return std::nullopt;
  const auto& raw = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(*event);
  return std::pair<int, std::uint32_t>{raw.event_type, raw.detail};
}

int TestClient::client_count() {
  XcbReply<xcb_res_query_clients_reply_t> reply(
      xcb_res_query_clients_reply(_connection, xcb_res_query_clients(_connection), nullptr));
  return reply ? static_cast<int>(reply->num_clients) : -1;
}

xcb_keycode_t TestClient::keycode(std::uint32_t keysym) {
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(_connection);
  XcbReply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, keysym));
  xcb_key_symbols_free(symbols);
  return codes ? codes.get()[0] : 0;
}

}  // namespace folivex::test_support
