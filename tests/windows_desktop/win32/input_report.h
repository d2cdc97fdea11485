#pragma once

#include <windows.h>

#include <string>

namespace folivex::test_support {

// One line that tells the test about a message a test window received, or "" for a message of
// no interest: "key <virtual key> <extended 0|1>", "down <x> <y>", "up <x> <y>" (screen
// coordinates of a left button press or release).
inline std::string describe_input(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      return "key " + std::to_string(wparam) + " " + std::to_string((lparam >> 24) & 1);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
      POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      ClientToScreen(window, &point);
      return std::string(message == WM_LBUTTONDOWN ? "down " : "up ") + std::to_string(point.x) +
             " " + std::to_string(point.y);
    }
    default:
      return "";
  }
}

}  // namespace folivex::test_support
