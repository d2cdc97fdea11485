#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models.h"
#include "windows_desktop/screen_input.h"

class QWidget;

namespace folivex::test_support {

// The desktop's colour in the scene below, and where another application's window stands.
const QRgb DESKTOP_COLOUR = qRgb(200, 120, 60);
const QRect OTHER_WINDOW(1000, 40, 200, 100);

// Serves Qt events until `condition` holds; false when it still does not after 10 s.
bool wait_for(const std::function<bool()>& condition);

// The input events that reached the application's widgets, in order.
class InputLog : public QObject {
 public:
  struct Entry {
    QEvent::Type type;
    QPointF global;  // logical; mouse events only
    int key = 0;     // key events only
  };

  InputLog();
  ~InputLog() override;
  std::size_t size() const { return _entries.size(); }
  // Waits for an event of `type` after the first `since` entries; with `near`, a mouse event
  // within a logical pixel of that native position.
  bool wait(QEvent::Type type, std::size_t since, const Point* near = nullptr) const;
  // Waits for a key press after the first `since` entries, of a key other than Shift.
  bool wait_for_key(std::size_t since) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<Entry> _entries;
};

// The user at the virtual display, as the X server sees one: XTest pointer and keys,
// requests to the window manager, windows of another client, and screenshots, over a
// connection of the test's own. Positions are native screen pixels. The input methods return
// once the application has received the event, false when it did not within 10 s.
class DesktopUser {
 public:
  DesktopUser();
  ~DesktopUser();
  DesktopUser(const DesktopUser&) = delete;
  DesktopUser& operator=(const DesktopUser&) = delete;

  bool move(Point to);
  bool press(int button = 1);
  bool release(int button = 1);
  // Press, one movement to the end point, release.
  bool drag(Point from, Point to);
  bool click(Point at, int button = 1);
  // Each step waits for the application: the window manager holds back input sent faster.
  bool double_click(Point at);
  // A click and a second press that makes it a double click; the button stays held.
  bool click_and_press(Point at);
  // Press and release of a key, with Shift held around it when asked.
  bool type(std::uint32_t keysym, bool shift = false);
  // Moves the pointer, and releases a button, without waiting for the application: for when
  // the event reaches no window of it.
  void warp(Point to);
  void let_go(int button = 1);

  // The window manager's close request for a top-level widget (_NET_CLOSE_WINDOW).
  void request_close(const QWidget& window);
  // Makes the compositing manager's selection ours, so that windows are deemed translucent.
  void claim_compositor();
  // The scene the overlays open on: the desktop in DESKTOP_COLOUR and another application's
  // window at OTHER_WINDOW with the keyboard focus.
  void set_scene();
  // The root window's own colour, which shows where no window covers it.
  void paint_desktop(QRgb colour);
  // A window of this client, another application, filled with `colour` where the window manager
  // is asked to put it; it is shown and has the keyboard focus on return.
  xcb_window_t show_window(const QRect& native, QRgb colour, const std::string& title = "");
  // A window with that title that is never shown.
  xcb_window_t hidden_window(const std::string& title);
  // The window that has the keyboard focus.
  xcb_window_t focus();
  bool has_wm_state(const QWidget& window, const char* state);
  // A 32-bit CARDINAL property of a Qt window; nullopt when it has none.
  std::optional<std::uint32_t> cardinal(const QWidget& window, const char* property);
  // Where the server shows a Qt window, in native pixels.
  QRect native_geometry(const QWidget& window);

  // The whole screen as it is now, one image pixel per native pixel.
  QImage screenshot();
  // Waits until the screen pixel at `at` shows `colour`.
  bool wait_for_pixel(Point at, QRgb colour);

  const InputLog& log() const { return _log; }

 private:
  void fake(std::uint8_t type, std::uint8_t detail, Point at = {});
  void sync();
  xcb_atom_t atom(const char* name);

  xcb_connection_t* _connection = nullptr;
  const xcb_screen_t* _screen = nullptr;
  xcb_key_symbols_t* _keys = nullptr;
  std::unique_ptr<ScreenInput> _screen_input;
  InputLog _log;
};

// A colour as a screen shows it through a black window of opacity `alpha`.
QRgb darkened(QRgb colour, double alpha);
// True when the channels differ by at most `tolerance`.
bool close_colours(QRgb a, QRgb b, int tolerance = 2);

}  // namespace folivex::test_support
