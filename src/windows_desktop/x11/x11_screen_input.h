#pragma once

#include <xcb/xcb_keysyms.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "windows_desktop/screen_input.h"
#include "windows_desktop/x11/xcb_connection.h"

namespace folivex {

// Screenshots of the root window and XTest input, over a connection of their own.
// The value of the Xft.dpi resource in RESOURCE_MANAGER text ("Xft.dpi:\t144\n..."), or
// nothing when it is missing or no positive number.
std::optional<double> xft_dpi(std::string_view resources);

class X11ScreenInput : public ScreenInput {
 public:
  // Throws PlatformError without a display, XTest, or a 32-bit little-endian true-colour
  // screen format.
  X11ScreenInput();
  ~X11ScreenInput() override;

  ScreenImage screenshot(int left, int top, int width, int height) override;
  // X11 has one density for all monitors: Xft.dpi from the root's resources, the desktop's
  // scale setting, which Qt and GTK programs draw at as Windows programs draw at the effective
  // DPI. Without it they draw at 96 dpi, whatever the screen's size in millimetres says (often
  // made up by the server), so nothing is reported then.
  std::optional<double> screen_dpi(int left, int top, int width, int height) override;
  void press_key(const std::string& name) override;
  void click(int x, int y) override;

 private:
  // Copies the on-screen rectangle into `image` at (into_x, into_y).
  void copy_from_screen(int x, int y, int width, int height, ScreenImage& image, std::size_t into_x,
                        std::size_t into_y);
  // The shared-memory segment, grown to at least `bytes`.
  std::uint8_t* shared_memory(std::size_t bytes);
  void release_shared_memory();

  XcbConnection _connection;
  struct KeySymbolsFree {
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
  };
  std::unique_ptr<xcb_key_symbols_t, KeySymbolsFree> _key_symbols;
  bool _has_shm = false;
  std::uint32_t _segment = 0;  // the server's id of the attached segment, 0 for none
  std::uint8_t* _memory = nullptr;
  std::size_t _memory_size = 0;
};

}  // namespace folivex
