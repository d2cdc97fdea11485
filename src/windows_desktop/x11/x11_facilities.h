#pragma once

#include "windows_desktop/desktop_facilities.h"

namespace folivex {

// The facilities from the X display named by DISPLAY; each one opens a connection of its own.
class X11Facilities : public DesktopFacilities {
 public:
  std::unique_ptr<ScreenInput> screen_input() override;
  std::unique_ptr<WindowFunctions> window_functions() override;
  std::unique_ptr<KeyboardHook> keyboard_hook() override;
};

}  // namespace folivex
