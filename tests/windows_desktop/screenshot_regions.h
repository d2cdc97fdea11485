#pragma once

// The regions both screen inputs' suites take screenshots of, and the pixel check they share.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "windows_desktop/screen_input.h"

namespace folivex::test_support {

// Different in every pixel of a screen up to 2048 x 2048, and never black: 0x00RRGGBB.
inline std::uint32_t pattern(int x, int y) {
  const std::uint32_t red = 0x80 | ((x >> 8) & 0x7) | (((y >> 8) & 0x7) << 3);
  return red << 16 | static_cast<std::uint32_t>(y & 0xff) << 8 |
         static_cast<std::uint32_t>(x & 0xff);
}

struct Region {
  std::string name;
  int left;
  int top;
  int width;
  int height;
};

// Regions on, across and off a screen at (l, t), w × h pixels. With `int_range_edges`, also
// regions whose edges lie at the ends of the int range, where left + width must not wrap round.
inline std::vector<Region> screenshot_regions(int l, int t, int w, int h, bool int_range_edges) {
  std::vector<Region> regions = {
      {"top left pixel", l, t, 1, 1},
      {"bottom right pixel", l + w - 1, t + h - 1, 1, 1},
      {"inside", l + 100, t + 50, 300, 200},
      {"over the top left corner", l - 10, t - 20, 50, 60},
      {"over the bottom right corner", l + w - 30, t + h - 40, 100, 100},
      {"over the right edge", l + w - 1, t + 10, 2, 3},
      {"wholly off the screen", l + w + 10, t + 5, 20, 20},
      {"wholly above the screen", l + 5, t - 50, 20, 20},
      {"the whole screen", l, t, w, h},
      {"around the whole screen", l - 5, t - 7, w + 10, h + 14},
      {"inside again, after a larger one", l + 640, t + 512, 3, 2},
  };
  if (int_range_edges) {
    constexpr int MIN = std::numeric_limits<int>::min();
    constexpr int MAX = std::numeric_limits<int>::max();
    regions.insert(
        regions.end(),
        {{"at INT_MIN, off the screen", MIN, MIN, 4, 3},
         {"ending at INT_MAX, off the screen", MAX - 4, MAX - 3, 4, 3},
         {"INT_MIN columns and INT_MAX rows", MIN, MAX - 1, 2, 1},
         {"a million columns from far left into the screen", -(1 << 20), t + 3, (1 << 20) + 7, 2},
         {"empty after clipping: ends at the left edge", l - 5, t, 5, 5}});
  }
  return regions;
}

// Checks a screenshot of `region` pixel by pixel against `on_screen` (0x00RRGGBB at a screen
// position, or nothing where no screen is), reporting the first few wrong pixels.
inline void expect_pixels(
    const ScreenImage& image, const Region& region,
    const std::function<std::optional<std::uint32_t>(std::int64_t x, std::int64_t y)>& on_screen) {
  ASSERT_EQ(image.width, region.width);
  ASSERT_EQ(image.height, region.height);
  ASSERT_EQ(image.bgrx.size(), static_cast<std::size_t>(region.width) * region.height * 4);
  int wrong = 0;
  for (int y = 0; y < region.height; ++y) {
    for (int x = 0; x < region.width; ++x) {
      const std::int64_t sx = std::int64_t{region.left} + x;
      const std::int64_t sy = std::int64_t{region.top} + y;
      const std::uint32_t expected = on_screen(sx, sy).value_or(0);
      const std::uint8_t* p = &image.bgrx[(static_cast<std::size_t>(y) * region.width + x) * 4];
      const std::uint32_t got = static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
      if (got != expected && ++wrong <= 3) {
        ADD_FAILURE() << "pixel (" << sx << ", " << sy << ") is " << std::hex << got << " not "
                      << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace folivex::test_support
