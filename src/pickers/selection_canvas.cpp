#include "pickers/selection_canvas.h"

#include <QPainter>
#include <array>

namespace folivex {

SelectionCanvas::SelectionCanvas(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);  // moves without a button pressed choose the pointer shape
}

void SelectionCanvas::show_selection(std::optional<QRectF> frame) {
  _frame = frame;
  update();
}

void SelectionCanvas::paintEvent(QPaintEvent*) {
  if (!_frame) return;
  QPainter painter(this);
  const QColor cyan(FRAME_COLOUR);
  // The corners as given, so that an inverted rectangle is drawn between them too.
  const double left = _frame->left();
  const double top = _frame->top();
  const double right = _frame->left() + _frame->width();
  const double bottom = _frame->top() + _frame->height();

  painter.setPen(QPen(cyan, FRAME_WIDTH));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(QPointF(left, top), QPointF(right, bottom)).normalized());

  // In this order, each over the ones before it and all of them over the frame.
  const double middle_x = (left + right) / 2;
  const double middle_y = (top + bottom) / 2;
  const std::array<QPointF, 8> handles = {QPointF(left, top),        QPointF(middle_x, top),
                                          QPointF(right, top),       QPointF(left, middle_y),
                                          QPointF(right, middle_y),  QPointF(left, bottom),
                                          QPointF(middle_x, bottom), QPointF(right, bottom)};
  painter.setPen(QPen(cyan, 1));
  painter.setBrush(Qt::white);
  const QPointF half(HANDLE_HALF_SIZE, HANDLE_HALF_SIZE);
  for (const QPointF& centre : handles) painter.drawRect(QRectF(centre - half, centre + half));
}

}  // namespace folivex
