#pragma once

#include <optional>
#include <vector>

namespace folivex {

// A rectangle of native screen pixels; left and top may be negative.
struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  bool operator==(const PixelRect&) const = default;
};

// SendInput's normalised absolute coordinates (0 to 65535 over the virtual desktop).
struct NormalisedPoint {
  int x = 0;
  int y = 0;

  bool operator==(const NormalisedPoint&) const = default;
};

// The normalised coordinates that move the pointer to the pixel (x, y) of `desktop`, the
// bounding box of all monitors. Windows maps a normalised n back to the pixel
// origin + floor(n * size / 65536), so n is the ceiling of offset * 65536 / size; the common
// offset * 65535 / (size - 1) lands one pixel short for some offsets (27 of 1920 columns).
// A point off the desktop goes to its nearest edge, where the pointer would stop anyway.
NormalisedPoint normalised_point(int x, int y, const PixelRect& desktop);

// The parts of `region` that lie on the monitors, each with its offset in the region; what lies
// on no monitor (off the desktop, or in a gap between monitors of different sizes) is in no part.
struct RegionPart {
  PixelRect on_screen;
  int into_x = 0;
  int into_y = 0;

  bool operator==(const RegionPart&) const = default;
};
std::vector<RegionPart> parts_on_monitors(const PixelRect& region,
                                          const std::vector<PixelRect>& monitors);

}  // namespace folivex
