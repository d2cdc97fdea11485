#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "windows_desktop/keyboard_hook.h"

namespace folivex {

// Key presses anywhere on the X display, from XInput 2 raw key events on the root window,
// which arrive whichever client has the focus and even while one holds a keyboard grab. Each
// registration has its own connection and thread.
class X11KeyboardHook : public KeyboardHook {
 public:
  // Throws PlatformError without a display or without XInput 2.
  X11KeyboardHook();
  ~X11KeyboardHook() override;

  std::uint64_t add_key_handler(const std::string& key, std::function<void()> on_press) override;
  void remove_key_handler(std::uint64_t registration) override;

 private:
  KeyWatches _watches;
};

}  // namespace folivex
