#include "ui/screen_pickers.h"

#include "pickers/point_selector.h"
#include "pickers/screen_selector.h"
#include "pickers/window_selector.h"

namespace folivex {

ScreenPickers::ScreenPickers(std::shared_ptr<WindowRepository> windows)
    : _windows(std::move(windows)) {}

std::optional<Rect> ScreenPickers::pick_rect(QWidget* parent, const std::optional<Rect>& start) {
  ScreenRectSelector selector(ScreenRectSelector::DEFAULT_ALPHA, parent, start);
  selector.wait_until_closed();
  return selector.coords();
}

std::optional<Point> ScreenPickers::pick_point(QWidget* parent) {
  ScreenPointSelector selector(parent);
  selector.wait_until_closed();
  return selector.point();
}

std::optional<ChosenWindow> ScreenPickers::pick_window(QWidget* parent) {
  WindowSelector selector(parent, *_windows);
  const std::optional<WindowTitle> chosen = selector.open();
  if (!chosen) return std::nullopt;
  return ChosenWindow{chosen->hwnd, chosen->title};
}

}  // namespace folivex
