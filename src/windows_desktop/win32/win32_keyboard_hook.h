#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "windows_desktop/keyboard_hook.h"

namespace folivex {

// Key presses anywhere on the desktop from a low-level keyboard hook (WH_KEYBOARD_LL). Each
// registration has its own thread, which installs the hook, runs the message loop that Windows
// calls the hook from, and removes it again.
class Win32KeyboardHook : public KeyboardHook {
 public:
  Win32KeyboardHook();
  ~Win32KeyboardHook() override;

  std::uint64_t add_key_handler(const std::string& key, std::function<void()> on_press) override;
  void remove_key_handler(std::uint64_t registration) override;

 private:
  KeyWatches _watches;
};

}  // namespace folivex
