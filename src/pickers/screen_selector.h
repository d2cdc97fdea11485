#pragma once

#include <QObject>
#include <QPointer>
#include <optional>

#include "core/models.h"
#include "pickers/overlay_window.h"
#include "pickers/rectangle_editor.h"

class QFrame;
class QKeyEvent;
class QLabel;
class QMouseEvent;
class QPushButton;

namespace folivex {

class SelectionCanvas;

// The capture-area overlay: the user spans, moves, resizes and nudges the capture rectangle
// over the dimmed desktop, then confirms or cancels. The constructor shows it and returns;
// `coords` holds the rectangle once a usable one has been confirmed.
class ScreenRectSelector : public QObject {
  Q_OBJECT

 public:
  static constexpr double DEFAULT_ALPHA = 0.3;

  explicit ScreenRectSelector(double alpha = DEFAULT_ALPHA, QWidget* parent = nullptr,
                              std::optional<Rect> initial_coords = std::nullopt,
                              OverlayPlatform platform = OverlayPlatform::current());
  ~ScreenRectSelector() override;

  // The confirmed rectangle in screen pixels; unset until a confirm, and after a cancel.
  const std::optional<Rect>& coords() const { return _coords; }
  const RectangleEditor& editor() const { return _editor; }
  // The overlay's window; null once it has been destroyed.
  QWidget* root() const { return _root.data(); }
  // Serves events until the overlay's window has been destroyed.
  void wait_until_closed() const { wait_until_destroyed(_root.data()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool canvas_event(QEvent& event);
  bool root_key(const QKeyEvent& event);
  void start_sel(const QMouseEvent& event);
  void drag(const QMouseEvent& event);
  void end_sel(const QMouseEvent& event);
  void hover(const QMouseEvent& event);
  void nudge(const QKeyEvent& event, int dx, int dy);
  void draw();
  void confirm();
  void on_close();
  void place_toolbar();

  std::optional<Rect> _coords;
  RectangleEditor _editor;
  QPointer<OverlayWindow> _root;
  SelectionCanvas* _canvas = nullptr;
  QFrame* _toolbar = nullptr;
  QLabel* _status = nullptr;
  QPushButton* _confirm_btn = nullptr;
};

}  // namespace folivex
