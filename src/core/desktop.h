// The run's view of the desktop (interface Desktop); windows_desktop/desktop.h implements it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/models.h"
#include "core/screenshot.h"

namespace folivex {

// Opaque registration returned by Desktop::watch_cancel.
struct CancelWatch {
  std::uint64_t id = 0;
};

// What a capture run needs from the desktop. Every operation may throw an Error.
class Desktop {
 public:
  virtual ~Desktop() = default;

  // Brings the window to the front, restoring it when minimised.
  virtual void activate(WindowHandle hwnd) = 0;
  virtual Screenshot capture(const Rect& coords) = 0;
  // Where the window's content shows on the screen, without the frame and title bar around it.
  // Fails once the window has been destroyed.
  virtual Rect window_rect(WindowHandle hwnd) = 0;
  // Fails, as turn_page does, unless the window is the one in front: checked before every
  // capture so that a closed, hidden or covered window never yields a page.
  virtual void ensure_in_front(WindowHandle hwnd) = 0;
  // Fails with the same error once the window has been destroyed; cheap enough to call
  // every few tens of milliseconds while a run waits.
  virtual void ensure_exists(WindowHandle hwnd) = 0;
  // Pixels per inch of the screen that shows `coords` (of the one showing most of it), as the
  // desktop scales programs there; nothing when the desktop does not tell.
  virtual std::optional<double> screen_dpi(const Rect& coords) = 0;
  // The window's title as it shows now; "" when it has none or no longer exists.
  virtual std::string window_title(WindowHandle hwnd) = 0;
  // Turns one page as the settings say (key press or click).
  virtual void turn_page(const Settings& settings, WindowHandle hwnd) = 0;
  // Calls `on_escape` for every Esc press anywhere, possibly on another thread, until
  // unwatch_cancel is called with the returned registration.
  virtual CancelWatch watch_cancel(std::function<void()> on_escape) = 0;
  virtual void unwatch_cancel(CancelWatch watch) = 0;
};

}  // namespace folivex
