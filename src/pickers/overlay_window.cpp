#include "pickers/overlay_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <utility>

#include "pickers/native_pointer_log.h"
#include "pickers/window_lifetime.h"
#include "windows_desktop/screen_input.h"

namespace folivex {
namespace {

QRectF native_geometry(const QScreen& screen) {
  const QRectF logical = screen.geometry();
  return {logical.topLeft(), logical.size() * screen.devicePixelRatio()};
}

QRect native_desktop() {
  QRectF desktop;
  for (const QScreen* screen : QGuiApplication::screens()) desktop |= native_geometry(*screen);
  return desktop.toAlignedRect();
}

// Qt maps a window's geometry through the screen that holds its centre: the screen whose
// mapping puts the centre of the desktop's logical rectangle on itself.
QScreen* anchor_screen(const QRect& desktop) {
  for (QScreen* screen : QGuiApplication::screens()) {
    const PixelMapping mapping(screen->geometry().topLeft(), screen->devicePixelRatio());
    if (screen->geometry().contains(mapping.to_logical(QRectF(desktop)).center().toPoint())) {
      return screen;
    }
  }
  return QGuiApplication::primaryScreen();
}

// The desktop as a black window of opacity `alpha` over it would show it.
QImage darkened_desktop(DesktopFacilities& facilities, const QRect& desktop, double alpha) {
  ScreenImage shot = facilities.screen_input()->screenshot(desktop.x(), desktop.y(),
                                                           desktop.width(), desktop.height());
  // B, G, R, X bytes are QImage's RGB32 on little-endian machines.
  QImage image = QImage(shot.bgrx.data(), shot.width, shot.height, QImage::Format_RGB32).copy();
  QPainter painter(&image);
  painter.fillRect(image.rect(), QColor(0, 0, 0, static_cast<int>(std::lround(alpha * 255))));
  return image;
}

PointerAction action_of(const QMouseEvent& event) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      return PointerAction::PRESS;
    case QEvent::MouseButtonRelease:
      return PointerAction::RELEASE;
    default:
      return PointerAction::MOVE;
  }
}

}  // namespace

OverlayPlatform OverlayPlatform::current() {
  return {make_window_system(), platform_facilities()};
}

OverlayWindow::OverlayWindow(QWidget* parent, double alpha, OverlayPlatform platform)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      _alpha(alpha),
      _platform(std::move(platform)) {
  setFocusPolicy(Qt::StrongFocus);
  // The application's input grab: its other windows get no input while this one is shown.
  setWindowModality(Qt::ApplicationModal);
}

void OverlayWindow::open() {
  const QRect desktop = native_desktop();
  if (_platform.window_system->translucent_windows()) {
    setWindowOpacity(_alpha);
  } else {
    // Taken before the window shows, so that the overlay is not in it.
    _backdrop = darkened_desktop(*_platform.facilities, desktop, _alpha);
  }
  QScreen* screen = anchor_screen(desktop);
  setScreen(screen);
  const PixelMapping mapping(screen->geometry().topLeft(), screen->devicePixelRatio());
  setGeometry(mapping.to_logical(QRectF(desktop)).toAlignedRect());
  winId();
  windowHandle()->installEventFilter(this);
  show();
  raise();
  activateWindow();
  setFocus();
}

void OverlayWindow::dismiss() {
  destroy_window(this);
}

Point OverlayWindow::screen_position(const QMouseEvent& event) const {
  const PixelMapping pixels = mapping();
  return _platform.window_system->pointer_log()
      .take(action_of(event), event.timestamp(), event.globalPosition(), pixels)
      .value_or(pixels.native_pixel(event.globalPosition()));
}

QRectF OverlayWindow::primary_screen_area() const {
  const QScreen* primary = QGuiApplication::primaryScreen();
  const QRectF global = mapping().to_logical(native_geometry(*primary));
  return global.translated(-QPointF(mapToGlobal(QPoint(0, 0))));
}

void OverlayWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (_backdrop.isNull()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  // One image pixel per native pixel.
  QImage backdrop = _backdrop;
  backdrop.setDevicePixelRatio(devicePixelRatioF());
  painter.drawImage(QPointF(0, 0), backdrop);
}

void OverlayWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  Q_EMIT close_requested();
}

bool OverlayWindow::eventFilter(QObject* watched, QEvent* event) {
  // SetInputFocus needs a viewable window, which it is from the first exposure on.
  if (watched == windowHandle() && event->type() == QEvent::Expose && !_focus_forced &&
      windowHandle()->isExposed()) {
    _focus_forced = true;
    _platform.window_system->force_keyboard_focus(*this);
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace folivex
