#include "ui/screen_pickers.h"

namespace folivex {

std::optional<Rect> ScreenPickers::pick_rect(QWidget*, const std::optional<Rect>& start) {
  return start;
}

std::optional<Point> ScreenPickers::pick_point(QWidget*) {
  return std::nullopt;
}

std::optional<ChosenWindow> ScreenPickers::pick_window(QWidget*) {
  return std::nullopt;
}

}  // namespace folivex
