#pragma once

#include <QRectF>
#include <QWidget>
#include <optional>

namespace folivex {

// The overlay's drawing surface: shows the window beneath it (it has no background of its own)
// and, when there is one, the selection's frame with its eight handles.
class SelectionCanvas : public QWidget {
 public:
  static constexpr const char* FRAME_COLOUR = "#00ffff";
  static constexpr int FRAME_WIDTH = 2;
  static constexpr double HANDLE_HALF_SIZE = 4;

  explicit SelectionCanvas(QWidget* parent);

  // Replaces what is drawn: the frame from the rectangle's top-left to its bottom-right corner
  // in this widget's coordinates, or nothing.
  void show_selection(std::optional<QRectF> frame);
  const std::optional<QRectF>& selection() const { return _frame; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QRectF> _frame;
};

}  // namespace folivex
