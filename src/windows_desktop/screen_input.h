#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "windows_desktop/platform_error.h"

namespace folivex {

inline constexpr const char* EMPTY_REGION_MESSAGE =
    "撮影範囲は幅・高さとも1ピクセル以上にしてください";

// Screen pixels as the window system hands them out: rows top to bottom without padding,
// 4 bytes a pixel in the order B, G, R, X (both X11 ZPixmaps and GDI DIBs give this).
struct ScreenImage {
  static constexpr std::size_t BYTES_PER_PIXEL = 4;

  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgrx;

  // What every screenshot starts from: the region's size, all black, which each platform fills
  // with what its screens show. Throws PlatformError(EMPTY_REGION_MESSAGE) for an empty region.
  static ScreenImage black(int width, int height) {
    if (width <= 0 || height <= 0) throw PlatformError(EMPTY_REGION_MESSAGE);
    return ScreenImage{
        width, height,
        std::vector<std::uint8_t>(static_cast<std::size_t>(width) *
                                  static_cast<std::size_t>(height) * BYTES_PER_PIXEL)};
  }
};

// Screenshots and synthetic input. Coordinates are native pixels of the virtual desktop and
// may be negative. Methods throw PlatformError when the window system fails them.
class ScreenInput {
 public:
  virtual ~ScreenInput() = default;

  // The region with top-left (left, top), width x height pixels (both > 0). Parts of the
  // region that lie off every screen come back black.
  virtual ScreenImage screenshot(int left, int top, int width, int height) = 0;
  // Pixels per inch of the monitor that shows most of the region, as the desktop scales
  // programs there (Windows' effective DPI, X11's Xft.dpi); nothing when it cannot be told.
  // Never throws: a page's size on paper is not worth failing a run for.
  virtual std::optional<double> screen_dpi(int left, int top, int width, int height) = 0;
  // One press and release of a named key: "left", "right" (the arrow keys) or "esc".
  virtual void press_key(const std::string& name) = 0;
  // One plain click of the left button at (x, y); the pointer stays there.
  virtual void click(int x, int y) = 0;
};

}  // namespace folivex
