#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace folivex {

// xcb replies are malloc'd and released with free().
struct XcbFree {
  void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

// A connection of its own to the X display named by DISPLAY, with the atoms the backend uses.
class XcbConnection {
 public:
  // Throws PlatformError when no X display can be reached (DISPLAY unset, as in a Wayland
  // session without Xwayland, or no server listening).
  XcbConnection();
  ~XcbConnection();
  XcbConnection(const XcbConnection&) = delete;
  XcbConnection& operator=(const XcbConnection&) = delete;

  xcb_connection_t* get() const { return _connection; }
  const xcb_screen_t& screen() const { return *_screen; }
  xcb_window_t root() const { return _screen->root; }
  // Throws PlatformError once the connection has broken (the server went away).
  void check() const;
  // Waits until the server has handled every request sent so far; throws like check().
  void sync() const;
  // The atom of a name, interned once at connection time (see ATOM_NAMES in the .cpp).
  xcb_atom_t atom(const char* name) const;

 private:
  xcb_connection_t* _connection = nullptr;
  const xcb_screen_t* _screen = nullptr;
  std::vector<std::pair<std::string, xcb_atom_t>> _atoms;
};

// A property's raw value, or nullopt when the window has no such property of that type or does
// not exist. type XCB_GET_PROPERTY_TYPE_ANY accepts any type; value_type tells which it was.
struct PropertyValue {
  xcb_atom_t type = XCB_NONE;
  std::uint8_t format = 0;
  std::string bytes;

  // The value as 32-bit items (format 32 only).
  std::vector<std::uint32_t> items() const;
};
std::optional<PropertyValue> read_property(const XcbConnection& connection, xcb_window_t window,
                                           xcb_atom_t property, xcb_atom_t type);

}  // namespace folivex
