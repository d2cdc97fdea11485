#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <memory>

#include "core/models.h"
#include "pickers/pixel_mapping.h"
#include "pickers/window_lifetime.h"
#include "pickers/window_system.h"
#include "windows_desktop/desktop_facilities.h"

class QMouseEvent;

namespace folivex {

// What an overlay takes from the platform: its window-system facts, and the screenshot of the
// desktop it shows where windows cannot be translucent.
struct OverlayPlatform {
  std::shared_ptr<WindowSystem> window_system;
  std::shared_ptr<DesktopFacilities> facilities;

  static OverlayPlatform current();
};

// The full-screen window of both overlays: frameless, always on top, over every monitor, black
// at the opacity `alpha`. Where the window system cannot blend windows it paints the desktop as
// it was just before it opened, darkened by the same `alpha`, so the user still sees what lies
// beneath. While it is shown it takes the application's input and the keyboard focus.
class OverlayWindow : public QWidget {
  Q_OBJECT

 public:
  OverlayWindow(QWidget* parent, double alpha, OverlayPlatform platform);

  // Covers the virtual desktop and shows the window.
  void open();
  // Hides the window at once and destroys it when an event loop next runs.
  void dismiss();

  PixelMapping mapping() const { return PixelMapping::of(*this); }
  // The native screen position of a mouse event delivered to this window or a child: the
  // window system's own position, which Qt rounds to logical pixels.
  Point screen_position(const QMouseEvent& event) const;
  // The native rectangle of the primary screen, in this window's logical coordinates.
  QRectF primary_screen_area() const;

 Q_SIGNALS:
  // The window manager asked to close the window; it stays open until dismissed.
  void close_requested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  double _alpha;
  OverlayPlatform _platform;
  QImage _backdrop;  // null while the window itself is translucent
  bool _focus_forced = false;
};

}  // namespace folivex
