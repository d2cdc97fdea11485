// The overlays' window-system facts on Windows: the physical screen position of every mouse
// message, windows that are always translucent, and SetForegroundWindow.
#include <windows.h>
#include <windowsx.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QWidget>
#include <memory>
#include <optional>

#include "pickers/native_pointer_log.h"
#include "pickers/window_system.h"

namespace folivex {
namespace {

std::optional<PointerAction> action_of(UINT message) {
  switch (message) {
    case WM_MOUSEMOVE:
      return PointerAction::MOVE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
      return PointerAction::PRESS;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_XBUTTONUP:
      return PointerAction::RELEASE;
    default:
      return std::nullopt;
  }
}

class Win32WindowSystem : public WindowSystem, public QAbstractNativeEventFilter {
 public:
  Win32WindowSystem() { QCoreApplication::instance()->installNativeEventFilter(this); }
  ~Win32WindowSystem() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

  NativePointerLog& pointer_log() override { return _log; }
  // Layered windows blend on every supported Windows.
  bool translucent_windows() override { return true; }
  void force_keyboard_focus(QWidget& window) override {
    SetForegroundWindow(reinterpret_cast<HWND>(window.winId()));
  }

  // Sees every message before Qt handles it, and lets every one pass. The process is per-monitor
  // DPI aware (Qt 6 makes it so), so client and screen positions are physical pixels.
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "windows_generic_MSG") return false;
    const MSG& msg = *static_cast<const MSG*>(message);
    const std::optional<PointerAction> action = action_of(msg.message);
    if (!action) return false;
    POINT position{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    if (!ClientToScreen(msg.hwnd, &position)) return false;
    // Qt does not pass the message time on, so these are matched by order and position.
    _log.add({*action, std::nullopt, Point{position.x, position.y}});
    return false;
  }

 private:
  NativePointerLog _log;
};

}  // namespace

std::unique_ptr<WindowSystem> make_window_system() {
  return std::make_unique<Win32WindowSystem>();
}

}  // namespace folivex
