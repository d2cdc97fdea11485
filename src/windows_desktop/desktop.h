// WindowsDesktop, the Desktop of core/desktop.h over this platform's window-system facilities.
#pragma once

#include <memory>

#include "core/desktop.h"
#include "windows_desktop/desktop_facilities.h"

namespace folivex {

inline constexpr const char* WINDOW_CLOSED_MESSAGE = "選択したウィンドウは閉じられています";
inline constexpr const char* FOCUS_LOST_MESSAGE =
    "対象ウィンドウからフォーカスが移動したため中断しました";

// The Desktop of a capture run, written once over the window, input and hook facilities.
// Keeps no state beyond them and validates nothing: the request was validated before.
class WindowsDesktop : public Desktop {
 public:
  // Acquires the platform's facilities.
  WindowsDesktop();
  // Acquires the screen-input facility, the window functions and the keyboard hook, in this
  // order; a facility that cannot be acquired fails the construction with its own error.
  explicit WindowsDesktop(DesktopFacilities& facilities);

  void activate(WindowHandle hwnd) override;
  Screenshot capture(const Rect& coords) override;
  Rect window_rect(WindowHandle hwnd) override;
  void ensure_in_front(WindowHandle hwnd) override;
  void ensure_exists(WindowHandle hwnd) override;
  std::optional<double> screen_dpi(const Rect& coords) override;
  std::string window_title(WindowHandle hwnd) override;
  void turn_page(const Settings& settings, WindowHandle hwnd) override;
  CancelWatch watch_cancel(std::function<void()> on_escape) override;
  void unwatch_cancel(CancelWatch watch) override;

 private:
  std::unique_ptr<ScreenInput> _gui;
  std::unique_ptr<WindowFunctions> _windows;
  std::unique_ptr<KeyboardHook> _keyboard;
};

}  // namespace folivex
