#include "windows_desktop/x11/x11_facilities.h"

#include "windows_desktop/x11/x11_keyboard_hook.h"
#include "windows_desktop/x11/x11_screen_input.h"
#include "windows_desktop/x11/x11_window_functions.h"

namespace folivex {

std::unique_ptr<ScreenInput> X11Facilities::screen_input() {
  return std::make_unique<X11ScreenInput>();
}

std::unique_ptr<WindowFunctions> X11Facilities::window_functions() {
  return std::make_unique<X11WindowFunctions>();
}

std::unique_ptr<KeyboardHook> X11Facilities::keyboard_hook() {
  return std::make_unique<X11KeyboardHook>();
}

// This platform's facilities: CMake builds one backend, and with it this definition.
std::shared_ptr<DesktopFacilities> platform_facilities() {
  return std::make_shared<X11Facilities>();
}

}  // namespace folivex
