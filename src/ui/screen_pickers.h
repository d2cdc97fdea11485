#pragma once

#include <memory>

#include "ui/pickers.h"
#include "windows_desktop/window_repository.h"

namespace folivex {

// The real on-screen pickers: the capture-area overlay, the click-point overlay and the
// window chooser.
class ScreenPickers : public Pickers {
 public:
  explicit ScreenPickers(std::shared_ptr<WindowRepository> windows);

  std::optional<Rect> pick_rect(QWidget* parent, const std::optional<Rect>& start) override;
  std::optional<Point> pick_point(QWidget* parent) override;
  std::optional<ChosenWindow> pick_window(QWidget* parent) override;

 private:
  std::shared_ptr<WindowRepository> _windows;
};

}  // namespace folivex
