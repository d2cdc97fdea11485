#include "windows_desktop/win32/screen_geometry.h"

#include <algorithm>
#include <cstdint>

namespace folivex {
namespace {

constexpr std::int64_t NORMALISED_RANGE = 65536;

int normalised(int coordinate, int origin, int size) {
  if (size <= 0) return 0;
  const std::int64_t offset =
      std::clamp<std::int64_t>(std::int64_t{coordinate} - origin, 0, std::int64_t{size} - 1);
  return static_cast<int>((offset * NORMALISED_RANGE + size - 1) / size);
}

}  // namespace

NormalisedPoint normalised_point(int x, int y, const PixelRect& desktop) {
  return {normalised(x, desktop.left, desktop.width), normalised(y, desktop.top, desktop.height)};
}

std::vector<RegionPart> parts_on_monitors(const PixelRect& region,
                                          const std::vector<PixelRect>& monitors) {
  std::vector<RegionPart> parts;
  // 64-bit edges: a region near INT_MAX must not wrap round.
  const std::int64_t region_right = std::int64_t{region.left} + region.width;
  const std::int64_t region_bottom = std::int64_t{region.top} + region.height;
  for (const PixelRect& monitor : monitors) {
    const std::int64_t left = std::max<std::int64_t>(region.left, monitor.left);
    const std::int64_t top = std::max<std::int64_t>(region.top, monitor.top);
    const std::int64_t right =
        std::min<std::int64_t>(region_right, std::int64_t{monitor.left} + monitor.width);
    const std::int64_t bottom =
        std::min<std::int64_t>(region_bottom, std::int64_t{monitor.top} + monitor.height);
    if (right <= left || bottom <= top) continue;
    parts.push_back({{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                      static_cast<int>(bottom - top)},
                     static_cast<int>(left - region.left),
                     static_cast<int>(top - region.top)});
  }
  return parts;
}

}  // namespace folivex
