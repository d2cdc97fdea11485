#include "windows_desktop/win32/win32_facilities.h"

#include "windows_desktop/win32/win32_keyboard_hook.h"
#include "windows_desktop/win32/win32_screen_input.h"
#include "windows_desktop/win32/win32_window_functions.h"

namespace folivex {

std::unique_ptr<ScreenInput> Win32Facilities::screen_input() {
  return std::make_unique<Win32ScreenInput>();
}

std::unique_ptr<WindowFunctions> Win32Facilities::window_functions() {
  return std::make_unique<Win32WindowFunctions>();
}

std::unique_ptr<KeyboardHook> Win32Facilities::keyboard_hook() {
  return std::make_unique<Win32KeyboardHook>();
}

// This platform's facilities: CMake builds one backend, and with it this definition.
std::shared_ptr<DesktopFacilities> platform_facilities() {
  return std::make_shared<Win32Facilities>();
}

}  // namespace folivex
