#include "pickers/rectangle_editor.h"

#include <algorithm>
#include <cstdlib>

namespace folivex {
namespace {

bool moves_left(EditMode mode) {
  return mode == EditMode::W || mode == EditMode::NW || mode == EditMode::SW;
}
bool moves_right(EditMode mode) {
  return mode == EditMode::E || mode == EditMode::NE || mode == EditMode::SE;
}
bool moves_top(EditMode mode) {
  return mode == EditMode::N || mode == EditMode::NW || mode == EditMode::NE;
}
bool moves_bottom(EditMode mode) {
  return mode == EditMode::S || mode == EditMode::SW || mode == EditMode::SE;
}

}  // namespace

std::string_view mode_name(EditMode mode) {
  switch (mode) {
    case EditMode::NEW:
      return "new";
    case EditMode::MOVE:
      return "move";
    case EditMode::N:
      return "n";
    case EditMode::S:
      return "s";
    case EditMode::W:
      return "w";
    case EditMode::E:
      return "e";
    case EditMode::NW:
      return "nw";
    case EditMode::NE:
      return "ne";
    case EditMode::SW:
      return "sw";
    case EditMode::SE:
      return "se";
  }
  return "";
}

RectangleEditor::RectangleEditor(std::optional<Rect> initial) : _bounds(initial) {}

EditMode RectangleEditor::hit_test(int x, int y, int tolerance) const {
  if (!_bounds) return EditMode::NEW;
  const auto [left, top, right, bottom] = *_bounds;
  const int t = tolerance;
  if (x < left - t || x > right + t || y < top - t || y > bottom + t) return EditMode::NEW;

  enum class Side { NONE, FIRST, SECOND };
  const Side horizontal = std::abs(x - left) <= t    ? Side::FIRST
                          : std::abs(x - right) <= t ? Side::SECOND
                                                     : Side::NONE;
  const Side vertical = std::abs(y - top) <= t      ? Side::FIRST
                        : std::abs(y - bottom) <= t ? Side::SECOND
                                                    : Side::NONE;
  // Rows: vertical part none, n, s; columns: horizontal part none, w, e.
  static constexpr EditMode MODES[3][3] = {{EditMode::MOVE, EditMode::W, EditMode::E},
                                           {EditMode::N, EditMode::NW, EditMode::NE},
                                           {EditMode::S, EditMode::SW, EditMode::SE}};
  return MODES[static_cast<int>(vertical)][static_cast<int>(horizontal)];
}

void RectangleEditor::begin(int x, int y) {
  _mode = hit_test(x, y);
  _anchor = Point{x, y};
  _original = _bounds;
}

void RectangleEditor::drag(int x, int y) {
  if (!_anchor || !_mode) return;
  const auto [ax, ay] = *_anchor;
  if (*_mode == EditMode::NEW) {
    _bounds = Rect{std::min(ax, x), std::min(ay, y), std::max(ax, x), std::max(ay, y)};
    return;
  }
  // Every mode but "new" began over a rectangle, so `original` is set.
  auto [left, top, right, bottom] = *_original;
  const int dx = x - ax;
  const int dy = y - ay;
  if (*_mode == EditMode::MOVE) {
    _bounds = Rect{left + dx, top + dy, right + dx, bottom + dy};
    return;
  }
  // An edge stops one pixel short of the opposite one, so the rectangle never turns over.
  if (moves_left(*_mode)) left = std::min(left + dx, right - 1);
  if (moves_right(*_mode)) right = std::max(right + dx, left + 1);
  if (moves_top(*_mode)) top = std::min(top + dy, bottom - 1);
  if (moves_bottom(*_mode)) bottom = std::max(bottom + dy, top + 1);
  _bounds = Rect{left, top, right, bottom};
}

void RectangleEditor::end() {
  if (_bounds && (_bounds->left >= _bounds->right || _bounds->top >= _bounds->bottom)) {
    _bounds = _original;
  }
  _anchor.reset();
  _mode.reset();
}

void RectangleEditor::nudge(int dx, int dy) {
  if (!_bounds) return;
  _bounds = Rect{_bounds->left + dx, _bounds->top + dy, _bounds->right + dx, _bounds->bottom + dy};
}

}  // namespace folivex
