#pragma once

#include "windows_desktop/desktop_facilities.h"

namespace folivex {

// The facilities from user32, kernel32 and gdi32.
class Win32Facilities : public DesktopFacilities {
 public:
  std::unique_ptr<ScreenInput> screen_input() override;
  std::unique_ptr<WindowFunctions> window_functions() override;
  std::unique_ptr<KeyboardHook> keyboard_hook() override;
};

}  // namespace folivex
