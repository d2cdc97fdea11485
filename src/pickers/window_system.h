#pragma once

#include <memory>

class QWidget;

namespace folivex {

class NativePointerLog;

// What the overlays need from the window system beyond Qt. One implementation per platform
// (x11/, win32/); the build picks the one for its platform.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // The native pointer events recorded since this object was made, which give the exact
  // native position of every pointer event Qt delivers.
  virtual NativePointerLog& pointer_log() = 0;
  // Whether a top-level window's opacity takes effect (on X11 only with a compositing manager).
  virtual bool translucent_windows() = 0;
  // Gives the keyboard focus to the shown top-level `window`, also when another application is
  // active.
  virtual void force_keyboard_focus(QWidget& window) = 0;
};

// The window system of this build; records pointer events from now on.
std::unique_ptr<WindowSystem> make_window_system();

}  // namespace folivex
