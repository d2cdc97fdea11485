#pragma once

#include "windows_desktop/screen_input.h"

namespace folivex {

// Screenshots with GDI (BitBlt of the screen into a DIB section) and input with SendInput.
// Coordinates are those of the virtual desktop, in the native pixels that a per-monitor DPI
// aware process (as Qt makes the program) sees.
class Win32ScreenInput : public ScreenInput {
 public:
  ScreenImage screenshot(int left, int top, int width, int height) override;
  // The effective DPI (96 at 100 % scaling) of the monitor that shows most of the region.
  std::optional<double> screen_dpi(int left, int top, int width, int height) override;
  void press_key(const std::string& name) override;
  void click(int x, int y) override;
};

}  // namespace folivex
