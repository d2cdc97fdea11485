#pragma once

#include <optional>
#include <string_view>

#include "core/models.h"

namespace folivex {

// The kind of edit a press starts: span a new rectangle, move it, or move the edges named by
// the letters (n top, s bottom, w left, e right; a corner has its vertical letter first).
enum class EditMode { NEW, MOVE, N, S, W, E, NW, NE, SW, SE };

// "new", "move", "n", ..., "se".
std::string_view mode_name(EditMode mode);

// The editing model of the capture rectangle: turns a press, the drag that follows it, the
// release and keyboard nudges into a new rectangle. Positions are screen pixels; nothing is
// clamped to a screen, so the rectangle may reach negative coordinates or past any edge.
class RectangleEditor {
 public:
  static constexpr int DEFAULT_TOLERANCE = 8;

  explicit RectangleEditor(std::optional<Rect> initial = std::nullopt);

  // The current rectangle; unset until one exists.
  const std::optional<Rect>& bounds() const { return _bounds; }
  // Where the drag in progress began; unset when idle.
  const std::optional<Point>& anchor() const { return _anchor; }
  // `bounds` when the drag in progress, or the latest one, began.
  const std::optional<Rect>& original() const { return _original; }
  // The edit in progress; unset when idle.
  const std::optional<EditMode>& mode() const { return _mode; }

  // Which edit a press at (x, y) would start. Within `tolerance` of both left and right the
  // left edge wins, of both top and bottom the top edge wins.
  EditMode hit_test(int x, int y, int tolerance = DEFAULT_TOLERANCE) const;
  // Starts a drag afresh, also when one is in progress.
  void begin(int x, int y);
  // Recomputes `bounds` from `original` and the pointer's displacement from `anchor`;
  // nothing accumulates from earlier calls. Does nothing when idle.
  void drag(int x, int y);
  // Ends the drag; an empty or inverted result falls back to `original`.
  void end();
  // Shifts the rectangle, when there is one.
  void nudge(int dx, int dy);

 private:
  std::optional<Rect> _bounds;
  std::optional<Point> _anchor;
  std::optional<Rect> _original;
  std::optional<EditMode> _mode;
};

}  // namespace folivex
