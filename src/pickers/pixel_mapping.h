#pragma once

#include <QPointF>
#include <QRectF>

#include "core/models.h"

class QWidget;

namespace folivex {

// How a window's Qt logical coordinates relate to native screen pixels. Qt keeps the top-left
// corner of the window's screen in both systems and scales the rest by the window's device
// pixel ratio, so native = origin + (logical - origin) * ratio.
class PixelMapping {
 public:
  PixelMapping(QPointF origin, double ratio) : _origin(origin), _ratio(ratio) {}
  // The mapping of the widget's top-level window.
  static PixelMapping of(const QWidget& widget);

  double ratio() const { return _ratio; }
  QPointF to_logical(QPointF native) const { return _origin + (native - _origin) / _ratio; }
  QRectF to_logical(const QRectF& native) const {
    return {to_logical(native.topLeft()), to_logical(native.bottomRight())};
  }
  QPointF to_native(QPointF logical) const { return _origin + (logical - _origin) * _ratio; }
  QRectF to_native(const QRectF& logical) const {
    return {to_native(logical.topLeft()), to_native(logical.bottomRight())};
  }
  // The native pixel nearest to a logical position.
  Point native_pixel(QPointF logical) const;

 private:
  QPointF _origin;
  double _ratio;
};

}  // namespace folivex
