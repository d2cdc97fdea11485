#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace folivex {

// A system-wide keyboard hook (on Windows a WH_KEYBOARD_LL hook on its own thread).
class KeyboardHook {
 public:
  virtual ~KeyboardHook() = default;

  // Calls on_press on the hook's own thread for every press of the key named `key` ("esc"),
  // whichever application has the focus, until remove_key_handler. Throws PlatformError when
  // the hook cannot be installed. Returns the registration, never 0. on_press must not throw
  // and should return at once (on Windows a slow hook is removed by the system).
  virtual std::uint64_t add_key_handler(const std::string& key, std::function<void()> on_press) = 0;
  // Ends a registration. Once this returns, its on_press is neither running nor called again.
  // A registration that is unknown (already removed) is ignored. Not to be called from on_press.
  virtual void remove_key_handler(std::uint64_t registration) = 0;
};

}  // namespace folivex
