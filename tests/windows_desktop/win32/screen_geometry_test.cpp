// Where absolute clicks land and which parts of a region are on a monitor, for monitor layouts
// that Wine's one screen cannot show.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "windows_desktop/win32/screen_geometry.h"

namespace folivex {
namespace {

struct Layout {
  std::string name;
  std::vector<PixelRect> monitors;
};

// Monitors beside, above and below the primary one at (0, 0), of different sizes.
const std::vector<Layout>& layouts() {
  static const std::vector<Layout> all = {
      {"one full HD", {{0, 0, 1920, 1080}}},
      {"one 4K", {{0, 0, 3840, 2160}}},
      {"laptop", {{0, 0, 1366, 768}}},
      {"one pixel", {{0, 0, 1, 1}}},
      {"left of the primary", {{0, 0, 1920, 1080}, {-1920, 0, 1920, 1080}}},
      {"above, smaller", {{0, 0, 1920, 1080}, {277, -768, 1366, 768}}},
      {"left and lower, larger", {{0, 0, 1920, 1080}, {-2560, 200, 2560, 1440}}},
      {"three in a row, odd sizes",
       {{0, 0, 1600, 900}, {-1280, -124, 1280, 1024}, {1600, 0, 1081, 1921}}},
      {"below and right", {{0, 0, 1280, 1024}, {1280, 1024, 2560, 1600}}},
  };
  return all;
}

// The virtual desktop: the bounding box of the monitors, as SM_*VIRTUALSCREEN give it.
PixelRect bounding_box(const std::vector<PixelRect>& monitors) {
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  for (const PixelRect& m : monitors) {
    left = std::min(left, m.left);
    top = std::min(top, m.top);
    right = std::max(right, m.left + m.width);
    bottom = std::max(bottom, m.top + m.height);
  }
  return {left, top, right - left, bottom - top};
}

// How Windows turns a normalised coordinate back into a pixel of the virtual desktop.
int pixel_of(int normalised, int origin, int size) {
  return origin + static_cast<int>(std::int64_t{normalised} * size / 65536);
}

TEST(ClickNormalisation, EveryPixelOfEveryLayoutIsHitExactly) {
  for (const Layout& layout : layouts()) {
    SCOPED_TRACE(layout.name);
    const PixelRect desktop = bounding_box(layout.monitors);
    // x and y are normalised independently: every column on one row and every row on one
    // column covers every pixel, the edges of every monitor included.
    int wrong = 0;
    for (int x = desktop.left; x < desktop.left + desktop.width; ++x) {
      const NormalisedPoint n = normalised_point(x, desktop.top, desktop);
      if ((n.x < 0 || n.x > 65535 || pixel_of(n.x, desktop.left, desktop.width) != x) &&
          ++wrong <= 3) {
        ADD_FAILURE() << "column " << x << " normalised to " << n.x;
      }
    }
    for (int y = desktop.top; y < desktop.top + desktop.height; ++y) {
      const NormalisedPoint n = normalised_point(desktop.left, y, desktop);
      if ((n.y < 0 || n.y > 65535 || pixel_of(n.y, desktop.top, desktop.height) != y) &&
          ++wrong <= 3) {
        ADD_FAILURE() << "row " << y << " normalised to " << n.y;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ClickNormalisation, EdgesOfTheDesktopAndPointsOffIt) {
  const PixelRect desktop{-1920, -200, 3840, 1280};  // right edge 1919, bottom edge 1079
  struct Case {
    int x, y;
    NormalisedPoint expected;
  };
  const Case cases[] = {
      {-1920, -200, {0, 0}},
      {1919, 1079, {65519, 65485}},
      {0, 0, {32768, 10240}},
      // Off the desktop: to the nearest edge, as the pointer itself would stop there.
      {-5000, -5000, {0, 0}},
      {1920, 1080, {65519, 65485}},
      {INT_MIN, INT_MAX, {0, 65485}},
      {INT_MAX, INT_MIN, {65519, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalised_point(c.x, c.y, desktop), c.expected) << c.x << ", " << c.y;
  }
  EXPECT_EQ(pixel_of(65519, desktop.left, desktop.width), 1919);
  EXPECT_EQ(pixel_of(65485, desktop.top, desktop.height), 1079);
}

TEST(RegionParts, EachMonitorGivesTheRegionsPartOnIt) {
  const std::vector<PixelRect> side_by_side = {{0, 0, 1920, 1080}, {-1280, -124, 1280, 1024}};
  struct Case {
    std::string name;
    PixelRect region;
    std::vector<RegionPart> parts;
  };
  const Case cases[] = {
      {"inside the primary", {100, 50, 300, 200}, {{{100, 50, 300, 200}, 0, 0}}},
      {"inside the left one", {-1280, -124, 10, 10}, {{{-1280, -124, 10, 10}, 0, 0}}},
      {"across both", {-10, 0, 30, 5}, {{{0, 0, 20, 5}, 10, 0}, {{-10, 0, 10, 5}, 0, 0}}},
      // Below the shorter left monitor there is no screen: that part is in no part.
      {"across the gap below the left one",
       {-20, 890, 40, 20},
       {{{0, 890, 20, 20}, 20, 0}, {{-20, 890, 20, 10}, 0, 0}}},
      {"wholly in the gap", {-100, 950, 50, 50}, {}},
      {"above everything", {0, -500, 100, 100}, {}},
      {"around everything",
       {-1300, -200, 3300, 1400},
       {{{0, 0, 1920, 1080}, 1300, 200}, {{-1280, -124, 1280, 1024}, 20, 76}}},
      {"bottom right pixel", {1919, 1079, 1, 1}, {{{1919, 1079, 1, 1}, 0, 0}}},
      {"just past the right edge", {1920, 0, 5, 5}, {}},
      {"reaching past INT_MAX", {INT_MAX - 10, 0, 100, 100}, {}},
      {"from INT_MIN", {INT_MIN, 0, INT_MAX, 1}, {{{-1280, 0, 1279, 1}, 2147482368, 0}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parts_on_monitors(c.region, side_by_side), c.parts) << c.name;
  }
}

}  // namespace
}  // namespace folivex
