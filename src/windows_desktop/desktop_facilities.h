#pragma once

#include <memory>

#include "windows_desktop/keyboard_hook.h"
#include "windows_desktop/screen_input.h"
#include "windows_desktop/window_functions.h"

namespace folivex {

// Acquires the platform's facilities. Each call gives a new, independent facility (on X11 a
// connection of its own) or throws PlatformError with the platform's message when it cannot,
// for example when there is no display to connect to.
class DesktopFacilities {
 public:
  virtual ~DesktopFacilities() = default;

  virtual std::unique_ptr<ScreenInput> screen_input() = 0;
  virtual std::unique_ptr<WindowFunctions> window_functions() = 0;
  virtual std::unique_ptr<KeyboardHook> keyboard_hook() = 0;
};

// The facilities of the platform this program was built for (Win32 or X11). Acquires nothing
// itself: the platform is only touched when one of the methods above is called.
std::shared_ptr<DesktopFacilities> platform_facilities();

}  // namespace folivex
