#include "windows_desktop/x11/x11_window_functions.h"

#include <fcntl.h>
#include <unistd.h>
#include <xcb/res.h>

#include <algorithm>
#include <limits>

#include "windows_desktop/platform_error.h"

namespace folivex {
namespace {

constexpr std::uint32_t WITHDRAWN_STATE = 0;
constexpr std::uint32_t ICONIC_STATE = 3;
constexpr std::uint32_t SOURCE_PAGER = 2;  // EWMH source indication: obey without question

// X window ids are 29-bit; a larger handle names no window.
bool is_window_id(std::uint64_t hwnd) {
  return hwnd != 0 && hwnd <= std::numeric_limits<xcb_window_t>::max();
}

XcbReply<xcb_get_window_attributes_reply_t> attributes(const XcbConnection& connection,
                                                       std::uint64_t hwnd) {
  if (!is_window_id(hwnd)) return nullptr;
  XcbReply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
      connection.get(),
      xcb_get_window_attributes(connection.get(), static_cast<xcb_window_t>(hwnd)), nullptr));
  if (!reply) connection.check();
  return reply;
}

std::optional<std::uint32_t> wm_state(const XcbConnection& connection, xcb_window_t window) {
  const xcb_atom_t wm_state_atom = connection.atom("WM_STATE");
  const auto value = read_property(connection, window, wm_state_atom, wm_state_atom);
  if (!value || value->items().empty()) return std::nullopt;
  return value->items()[0];
}

std::optional<std::uint32_t> first_item(const XcbConnection& connection, xcb_window_t window,
                                        const char* property, xcb_atom_t type) {
  const auto value = read_property(connection, window, connection.atom(property), type);
  if (!value || value->items().empty()) return std::nullopt;
  return value->items()[0];
}

std::string latin1_to_utf8(const std::string& latin1) {
  std::string utf8;
  for (const char c : latin1) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

// The child of the root that holds `window`, or XCB_NONE.
xcb_window_t top_level_of(const XcbConnection& connection, xcb_window_t window) {
  while (window != XCB_NONE) {
    XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection.get(), xcb_query_tree(connection.get(), window), nullptr));
    if (!tree) {
      connection.check();
      return XCB_NONE;
    }
    if (tree->parent == connection.root()) return window;
    window = tree->parent;
  }
  return XCB_NONE;
}

}  // namespace

bool X11WindowFunctions::window_manager_supports(const char* feature) const {
  // A stale _NET_SUPPORTING_WM_CHECK left by a window manager that has gone names a window that
  // no longer points to itself.
  const auto check =
      first_item(_connection, _connection.root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
  if (!check || *check == XCB_NONE) return false;
  const auto self = first_item(_connection, *check, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
  if (!self || *self != *check) return false;
  const auto supported = read_property(_connection, _connection.root(),
                                       _connection.atom("_NET_SUPPORTED"), XCB_ATOM_ATOM);
  if (!supported) return false;
  const std::vector<std::uint32_t> atoms = supported->items();
  return std::find(atoms.begin(), atoms.end(), _connection.atom(feature)) != atoms.end();
}

bool X11WindowFunctions::is_window(std::uint64_t hwnd) {
  return attributes(_connection, hwnd) != nullptr;
}

bool X11WindowFunctions::is_iconic(std::uint64_t hwnd) {
  if (!is_window_id(hwnd)) return false;
  const auto window = static_cast<xcb_window_t>(hwnd);
  if (wm_state(_connection, window) == ICONIC_STATE) return true;
  const auto states =
      read_property(_connection, window, _connection.atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
  if (!states) return false;
  const std::vector<std::uint32_t> atoms = states->items();
  return std::find(atoms.begin(), atoms.end(), _connection.atom("_NET_WM_STATE_HIDDEN")) !=
         atoms.end();
}

void X11WindowFunctions::show_window_restore(std::uint64_t hwnd) {
  if (!is_window_id(hwnd)) return;
  // ICCCM 4.1.4: mapping an iconic window asks for its return to the normal state; a window
  // manager restores it with its earlier size (a maximised one stays maximised).
  xcb_map_window(_connection.get(), static_cast<xcb_window_t>(hwnd));
  _connection.sync();
}

void X11WindowFunctions::set_foreground_window(std::uint64_t hwnd) {
  if (!is_window_id(hwnd)) return;
  const auto window = static_cast<xcb_window_t>(hwnd);
  if (window_manager_supports("_NET_ACTIVE_WINDOW")) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = _connection.atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = SOURCE_PAGER;
    message.data.data32[1] = XCB_CURRENT_TIME;
    message.data.data32[2] = XCB_NONE;
    xcb_send_event(_connection.get(), 0, _connection.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
  } else {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(_connection.get(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // Unexamined like SetForegroundWindow's result: an unviewable window refuses the focus.
    xcb_discard_reply(_connection.get(),
                      xcb_set_input_focus_checked(_connection.get(), XCB_INPUT_FOCUS_POINTER_ROOT,
                                                  window, XCB_CURRENT_TIME)
                          .sequence);
  }
  _connection.sync();
}

std::uint64_t X11WindowFunctions::get_foreground_window() {
  if (window_manager_supports("_NET_ACTIVE_WINDOW")) {
    const std::uint64_t active =
        first_item(_connection, _connection.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW)
            .value_or(XCB_NONE);
    // Openbox leaves _NET_ACTIVE_WINDOW naming the last focused window after it was closed or
    // withdrawn when no other window takes the focus: such a window is no foreground.
    const auto active_attributes = attributes(_connection, active);
    if (!active_attributes || active_attributes->map_state != XCB_MAP_STATE_VIEWABLE) return 0;
    return active;
  }
  XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(
      _connection.get(), xcb_get_input_focus(_connection.get()), nullptr));
  if (!focus) _connection.check();
  if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
      focus->focus == _connection.root()) {
    return 0;
  }
  return top_level_of(_connection, focus->focus);
}

std::vector<std::uint64_t> X11WindowFunctions::enum_windows() {
  std::vector<std::uint64_t> windows;
  if (window_manager_supports("_NET_CLIENT_LIST_STACKING")) {
    const auto stacking =
        read_property(_connection, _connection.root(),
                      _connection.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (stacking) {
      const std::vector<std::uint32_t> bottom_up = stacking->items();
      windows.assign(bottom_up.rbegin(), bottom_up.rend());
    }
    return windows;
  }
  XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(
      _connection.get(), xcb_query_tree(_connection.get(), _connection.root()), nullptr));
  if (!tree) {
    _connection.check();
    throw PlatformError("ルートウィンドウの子ウィンドウを一覧できません");
  }
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  std::vector<xcb_get_window_attributes_cookie_t> cookies;
  for (int i = 0; i < count; ++i) {
    cookies.push_back(xcb_get_window_attributes(_connection.get(), children[i]));
  }
  // QueryTree lists bottom to top; override-redirect windows (menus, tooltips) are no
  // application windows.
  for (int i = count - 1; i >= 0; --i) {
    XcbReply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(_connection.get(), cookies[i], nullptr));
    if (reply && !reply->override_redirect) windows.push_back(children[i]);
  }
  _connection.check();
  return windows;
}

bool X11WindowFunctions::is_window_visible(std::uint64_t hwnd) {
  const auto attributes_reply = attributes(_connection, hwnd);
  if (!attributes_reply) return false;
  // A managed window is visible in the Windows sense while it is normal or minimised; an
  // unmanaged one while it is viewable.
  if (const auto state = wm_state(_connection, static_cast<xcb_window_t>(hwnd))) {
    return *state != WITHDRAWN_STATE;
  }
  return attributes_reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::string X11WindowFunctions::get_window_text(std::uint64_t hwnd) {
  if (!is_window_id(hwnd)) return "";
  const auto window = static_cast<xcb_window_t>(hwnd);
  const xcb_atom_t utf8_string = _connection.atom("UTF8_STRING");
  if (const auto name =
          read_property(_connection, window, _connection.atom("_NET_WM_NAME"), utf8_string)) {
    return name->bytes;
  }
  const auto name = read_property(_connection, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
  if (!name) return "";
  if (name->type == utf8_string) return name->bytes;
  if (name->type == XCB_ATOM_STRING) return latin1_to_utf8(name->bytes);
  return "";  // COMPOUND_TEXT and other encodings are not read
}

bool X11WindowFunctions::is_excluded_from_capture(std::uint64_t) {
  return false;
}

std::optional<ScreenArea> X11WindowFunctions::get_client_area(std::uint64_t hwnd) {
  if (!is_window_id(hwnd)) return std::nullopt;
  const auto window = static_cast<xcb_window_t>(hwnd);
  xcb_connection_t* connection = _connection.get();
  const xcb_get_geometry_cookie_t geometry_cookie = xcb_get_geometry(connection, window);
  // The window's own origin on the root: a reparenting window manager's frame lies between.
  const xcb_translate_coordinates_cookie_t origin_cookie =
      xcb_translate_coordinates(connection, window, _connection.root(), 0, 0);
  XcbReply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(connection, geometry_cookie, nullptr));
  XcbReply<xcb_translate_coordinates_reply_t> origin(
      xcb_translate_coordinates_reply(connection, origin_cookie, nullptr));
  if (!geometry || !origin) {
    _connection.check();
    return std::nullopt;
  }
  return ScreenArea{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

std::uint32_t X11WindowFunctions::get_window_thread_process_id(std::uint64_t hwnd) {
  if (!is_window_id(hwnd)) return 0;
  const auto window = static_cast<xcb_window_t>(hwnd);
  if (const auto pid = first_item(_connection, window, "_NET_WM_PID", XCB_ATOM_CARDINAL)) {
    return *pid;
  }
  // The server knows the process of a local client that created the window.
  const xcb_query_extension_reply_t* resource =
      xcb_get_extension_data(_connection.get(), &xcb_res_id);
  if (resource == nullptr || !resource->present) return 0;
  xcb_res_client_id_spec_t wanted{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  XcbReply<xcb_res_query_client_ids_reply_t> ids(xcb_res_query_client_ids_reply(
      _connection.get(), xcb_res_query_client_ids(_connection.get(), 1, &wanted), nullptr));
  if (!ids) {
    _connection.check();
    return 0;
  }
  for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem > 0;
       xcb_res_client_id_value_next(&it)) {
    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
        xcb_res_client_id_value_value_length(it.data) > 0) {
      return *xcb_res_client_id_value_value(it.data);
    }
  }
  return 0;
}

std::optional<ProcessHandle> X11WindowFunctions::open_process(std::uint32_t /*desired_access*/,
                                                              bool inherit_handle,
                                                              std::uint32_t process_id) {
  if (process_id == 0) return std::nullopt;
  const std::string path = "/proc/" + std::to_string(process_id);
  const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | (inherit_handle ? 0 : O_CLOEXEC));
  if (fd < 0) return std::nullopt;
  return static_cast<ProcessHandle>(fd);
}

std::optional<std::string> X11WindowFunctions::query_full_process_image_name(
    ProcessHandle process, std::uint32_t /*flags*/, std::uint32_t buffer_units) {
  std::string path(buffer_units, '\0');
  const ssize_t length = ::readlinkat(static_cast<int>(process), "exe", path.data(), path.size());
  // A path that fills the buffer may have been cut short: a failed query, as on Windows.
  if (length < 0 || static_cast<std::size_t>(length) >= path.size()) return std::nullopt;
  path.resize(static_cast<std::size_t>(length));
  return path;
}

void X11WindowFunctions::close_handle(ProcessHandle process) {
  ::close(static_cast<int>(process));
}

}  // namespace folivex
