#pragma once

#include "ui/pickers.h"

namespace folivex {

// The real on-screen pickers: the capture-area overlay, the click-point overlay and the
// window chooser.
class ScreenPickers : public Pickers {
 public:
  std::optional<Rect> pick_rect(QWidget* parent, const std::optional<Rect>& start) override;
  std::optional<Point> pick_point(QWidget* parent) override;
  std::optional<ChosenWindow> pick_window(QWidget* parent) override;
};

}  // namespace folivex
