#pragma once

#include <QObject>
#include <QPointer>
#include <optional>

#include "core/models.h"
#include "pickers/overlay_window.h"

namespace folivex {

// The click-point overlay: one press of the left button anywhere on the dimmed desktop picks
// the page-turn click point. The constructor shows it and returns; `point` holds the pick once
// the overlay has closed, and stays unset after Esc or a close request.
class ScreenPointSelector : public QObject {
  Q_OBJECT

 public:
  static constexpr double ALPHA = 0.3;

  explicit ScreenPointSelector(QWidget* parent = nullptr,
                               OverlayPlatform platform = OverlayPlatform::current());
  ~ScreenPointSelector() override;

  // The picked position in screen pixels.
  const std::optional<Point>& point() const { return _point; }
  // The overlay's window; null once it has been destroyed.
  QWidget* root() const { return _root.data(); }
  // Serves events until the overlay's window has been destroyed.
  void wait_until_closed() const { wait_until_destroyed(_root.data()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void select(const QMouseEvent& event);

  std::optional<Point> _point;
  QPointer<OverlayWindow> _root;
};

}  // namespace folivex
