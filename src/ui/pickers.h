#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "core/models.h"

namespace folivex {

// A window picked in the chooser.
struct ChosenWindow {
  WindowHandle hwnd = 0;
  std::string title;
};

// Opens the on-screen pickers and waits, serving events, until each is closed.
class Pickers {
 public:
  virtual ~Pickers() = default;
  // The confirmed capture rectangle; nothing when cancelled.
  virtual std::optional<Rect> pick_rect(QWidget* parent, const std::optional<Rect>& start) = 0;
  // The picked click point; nothing when cancelled.
  virtual std::optional<Point> pick_point(QWidget* parent) = 0;
  // The chosen window; nothing when the chooser was closed without a choice.
  virtual std::optional<ChosenWindow> pick_window(QWidget* parent) = 0;
};

}  // namespace folivex
