#pragma once

#include <QPointF>
#include <cstdint>
#include <deque>
#include <optional>

#include "core/models.h"
#include "pickers/pixel_mapping.h"

namespace folivex {

enum class PointerAction { PRESS, RELEASE, MOVE };

// A pointer event as the window system reported it, before Qt rounded its position to
// logical pixels. `time` is the window system's own time stamp when Qt passes it on as the
// event's timestamp (X11); without one (Windows) events are matched by order and position.
struct NativePointerEvent {
  PointerAction action = PointerAction::MOVE;
  std::optional<std::uint64_t> time;
  Point position;
};

// The latest native pointer events, recorded by a native event filter, and the lookup that
// finds the one behind a Qt mouse event.
class NativePointerLog {
 public:
  static constexpr std::size_t CAPACITY = 64;

  void add(const NativePointerEvent& event);
  // The native position of the Qt event with this action, timestamp and logical screen
  // position: the latest recorded event with the same action and time stamp; or, among those
  // without one, the oldest whose position Qt would round to `logical`, which is taken out
  // together with the ones before it. nullopt when none fits (an event Qt synthesised).
  std::optional<Point> take(PointerAction action, std::uint64_t timestamp, QPointF logical,
                            const PixelMapping& mapping);

 private:
  std::deque<NativePointerEvent> _events;
};

}  // namespace folivex
