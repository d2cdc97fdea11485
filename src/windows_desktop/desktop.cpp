#include "windows_desktop/desktop.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "core/errors.h"
#include "windows_desktop/text_case.h"

namespace folivex {
namespace {

// A side of a rectangle as the facilities take it. Within the capture limit it fits; beyond it
// (only where nothing is allocated for it) it is cut to the int range.
int int_extent(std::int64_t side) {
  return static_cast<int>(std::clamp<std::int64_t>(side, 0, std::numeric_limits<int>::max()));
}

}  // namespace

WindowsDesktop::WindowsDesktop() : WindowsDesktop(*platform_facilities()) {}

// Members are initialised in declaration order, which is the order of acquisition.
WindowsDesktop::WindowsDesktop(DesktopFacilities& facilities)
    : _gui(facilities.screen_input()),
      _windows(facilities.window_functions()),
      _keyboard(facilities.keyboard_hook()) {}

void WindowsDesktop::activate(WindowHandle hwnd) {
  if (!_windows->is_window(hwnd)) throw InvalidValueError(WINDOW_CLOSED_MESSAGE);
  // Nothing circumvents the protection: such a window would give a book of black pages.
  if (_windows->is_excluded_from_capture(hwnd)) throw InvalidValueError(CAPTURE_FORBIDDEN_MESSAGE);
  // Restoring a window that is not minimised would un-maximise it.
  if (_windows->is_iconic(hwnd)) _windows->show_window_restore(hwnd);
  // Not awaited: turn_page checks the foreground before every page turn.
  _windows->set_foreground_window(hwnd);
}

Screenshot WindowsDesktop::capture(const Rect& coords) {
  if (coords.width() <= 0 || coords.height() <= 0) throw InvalidValueError("撮影範囲が不正です");
  // Refused before any memory is taken for it; within the limit each side fits an int.
  if (!coords.within_capture_limit()) throw InvalidValueError(CAPTURE_TOO_LARGE_MESSAGE);
  ScreenImage image = _gui->screenshot(coords.left, coords.top, int_extent(coords.width()),
                                       int_extent(coords.height()));
  return Screenshot{.width = image.width,
                    .height = image.height,
                    .layout = PixelLayout::BGRX,
                    .pixels = std::move(image.bgrx)};
}

Rect WindowsDesktop::window_rect(WindowHandle hwnd) {
  const std::optional<ScreenArea> area = _windows->get_client_area(hwnd);
  if (!area) throw InvalidValueError(WINDOW_CLOSED_MESSAGE);
  return Rect{area->left, area->top, area->left + area->width, area->top + area->height};
}

std::optional<double> WindowsDesktop::screen_dpi(const Rect& coords) {
  return _gui->screen_dpi(coords.left, coords.top, int_extent(coords.width()),
                          int_extent(coords.height()));
}

void WindowsDesktop::ensure_in_front(WindowHandle hwnd) {
  const WindowHandle foreground = _windows->get_foreground_window();
  if (foreground == 0 || foreground != hwnd) throw RunTimeError(FOCUS_LOST_MESSAGE);
}

// A closed viewer ends the run with the message of the focus check, which the user already
// knows from page turns.
void WindowsDesktop::ensure_exists(WindowHandle hwnd) {
  if (!_windows->is_window(hwnd)) throw RunTimeError(FOCUS_LOST_MESSAGE);
}

std::string WindowsDesktop::window_title(WindowHandle hwnd) {
  return _windows->get_window_text(hwnd);
}

void WindowsDesktop::turn_page(const Settings& settings, WindowHandle hwnd) {
  ensure_in_front(hwnd);
  if (settings.input_method == METHOD_KEYBOARD) {
    _gui->press_key(lower_case(settings.key));
  } else {
    const Point point = settings.page_click_position();
    _gui->click(point.x, point.y);
  }
}

CancelWatch WindowsDesktop::watch_cancel(std::function<void()> on_escape) {
  return CancelWatch{_keyboard->add_key_handler(ESCAPE_KEY, std::move(on_escape))};
}

void WindowsDesktop::unwatch_cancel(CancelWatch watch) {
  _keyboard->remove_key_handler(watch.id);
}

}  // namespace folivex
