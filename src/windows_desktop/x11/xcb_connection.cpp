#include "windows_desktop/x11/xcb_connection.h"

#include <cstring>
#include <limits>

#include "windows_desktop/platform_error.h"

namespace folivex {
namespace {

constexpr const char* ATOM_NAMES[] = {
    "UTF8_STRING",
    "WM_STATE",
    "WM_CHANGE_STATE",
    "_NET_SUPPORTED",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_ACTIVE_WINDOW",
    "_NET_WM_NAME",
    "_NET_WM_PID",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
};

std::string display_name() {
  const char* display = std::getenv("DISPLAY");
  return display == nullptr ? "" : display;
}

}  // namespace

XcbConnection::XcbConnection() {
  int screen_number = 0;
  _connection = xcb_connect(nullptr, &screen_number);
  if (const int error = xcb_connection_has_error(_connection); error != 0) {
    xcb_disconnect(_connection);
    const std::string name = display_name();
    if (name.empty()) {
      const char* wayland = std::getenv("WAYLAND_DISPLAY");
      throw PlatformError(
          std::string("X ディスプレイに接続できません: DISPLAY が設定されていません") +
          (wayland != nullptr && *wayland != '\0' ? "（Xwayland のない Wayland セッションです）"
                                                  : ""));
    }
    throw PlatformError("X ディスプレイ \"" + name + "\" に接続できません（xcb エラー " +
                        std::to_string(error) + "）");
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(_connection));
  for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
  _screen = screens.data;

  std::vector<xcb_intern_atom_cookie_t> cookies;
  for (const char* name : ATOM_NAMES) {
    cookies.push_back(xcb_intern_atom(_connection, 0, std::strlen(name), name));
  }
  for (std::size_t i = 0; i < cookies.size(); ++i) {
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(_connection, cookies[i], nullptr));
    _atoms.emplace_back(ATOM_NAMES[i], reply ? reply->atom : XCB_NONE);
  }
  try {
    check();
  } catch (...) {
    xcb_disconnect(_connection);
    throw;
  }
}

XcbConnection::~XcbConnection() {
  xcb_disconnect(_connection);
}

void XcbConnection::check() const {
  if (xcb_connection_has_error(_connection) != 0) {
    throw PlatformError("X ディスプレイ \"" + display_name() + "\" との接続が切れました");
  }
}

void XcbConnection::sync() const {
  XcbReply<xcb_get_input_focus_reply_t> reply(
      xcb_get_input_focus_reply(_connection, xcb_get_input_focus(_connection), nullptr));
  check();
}

xcb_atom_t XcbConnection::atom(const char* name) const {
  for (const auto& [known, atom] : _atoms) {
    if (known == name) return atom;
  }
  return XCB_NONE;
}

std::vector<std::uint32_t> PropertyValue::items() const {
  std::vector<std::uint32_t> values(format == 32 ? bytes.size() / 4 : 0);
  if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * 4);
  return values;
}

std::optional<PropertyValue> read_property(const XcbConnection& connection, xcb_window_t window,
                                           xcb_atom_t property, xcb_atom_t type) {
  // The length is in 32-bit units; asking for the most gives the whole value in one reply.
  const std::uint32_t whole = std::numeric_limits<std::uint32_t>::max() / 4;
  XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection.get(), xcb_get_property(connection.get(), 0, window, property, type, 0, whole),
      nullptr));
  if (!reply) {
    connection.check();  // a lost connection is a failure; a window that is gone is not
    return std::nullopt;
  }
  if (reply->type == XCB_NONE) return std::nullopt;
  if (type != XCB_GET_PROPERTY_TYPE_ANY && reply->type != type) return std::nullopt;
  const char* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
  return PropertyValue{reply->type, reply->format,
                       std::string(data, xcb_get_property_value_length(reply.get()))};
}

}  // namespace folivex
