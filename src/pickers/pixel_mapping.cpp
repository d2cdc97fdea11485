#include "pickers/pixel_mapping.h"

#include <QScreen>
#include <QWidget>
#include <cmath>

namespace folivex {

PixelMapping PixelMapping::of(const QWidget& widget) {
  const QScreen* screen = widget.screen();
  return PixelMapping(screen ? QPointF(screen->geometry().topLeft()) : QPointF(),
                      widget.devicePixelRatioF());
}

Point PixelMapping::native_pixel(QPointF logical) const {
  const QPointF native = to_native(logical);
  // Halves round up, also left of and above the primary screen.
  return Point{static_cast<int>(std::floor(native.x() + 0.5)),
               static_cast<int>(std::floor(native.y() + 0.5))};
}

}  // namespace folivex
