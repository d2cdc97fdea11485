#include "pickers/native_pointer_log.h"

#include <cmath>

namespace folivex {
namespace {

// Half a logical pixel, and a little for the floating-point error of the mapping.
constexpr double ROUNDING = 0.5 + 1e-6;

}  // namespace

void NativePointerLog::add(const NativePointerEvent& event) {
  _events.push_back(event);
  if (_events.size() > CAPACITY) _events.pop_front();
}

std::optional<Point> NativePointerLog::take(PointerAction action, std::uint64_t timestamp,
                                            QPointF logical, const PixelMapping& mapping) {
  for (auto it = _events.rbegin(); it != _events.rend(); ++it) {
    if (it->action == action && it->time == timestamp) return it->position;
  }
  for (auto it = _events.begin(); it != _events.end(); ++it) {
    if (it->action != action || it->time) continue;
    // Qt rounds to whole logical pixels.
    const QPointF offset = mapping.to_logical(QPointF(it->position.x, it->position.y)) - logical;
    if (std::abs(offset.x()) > ROUNDING || std::abs(offset.y()) > ROUNDING) continue;
    const Point position = it->position;
    _events.erase(_events.begin(), it + 1);
    return position;
  }
  return std::nullopt;
}

}  // namespace folivex
