#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "windows_desktop/platform_error.h"

namespace folivex {

// The one key a KeyboardHook watches for so far.
inline constexpr const char* ESCAPE_KEY = "esc";

// What a hook says of a key name it does not know.
inline PlatformError unknown_watched_key(const std::string& key) {
  return PlatformError("キーボードの監視が知らないキーです: \"" + key + "\"");
}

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

// One registration as a platform makes it: it watches from its construction, and once destroyed
// its on_press is neither running nor called again.
class KeyWatch {
 public:
  virtual ~KeyWatch() = default;
};

// The registrations of a KeyboardHook, which every platform keeps alike. Safe between threads.
// Header-only: the platform backends sit below the library that holds the neutral code.
class KeyWatches {
 public:
  std::uint64_t add(std::unique_ptr<KeyWatch> watch) {
    const std::lock_guard lock(_mutex);
    const std::uint64_t registration = ++_last_registration;
    _watches.emplace(registration, std::move(watch));
    return registration;
  }

  void remove(std::uint64_t registration) {
    std::unique_ptr<KeyWatch> watch;
    {
      const std::lock_guard lock(_mutex);
      const auto found = _watches.find(registration);
      if (found == _watches.end()) return;
      watch = std::move(found->second);
      _watches.erase(found);
    }
    // Stopped and joined here, outside the lock, so other registrations can come and go
    // meanwhile.
  }

 private:
  std::mutex _mutex;
  std::uint64_t _last_registration = 0;
  std::map<std::uint64_t, std::unique_ptr<KeyWatch>> _watches;
};

}  // namespace folivex
