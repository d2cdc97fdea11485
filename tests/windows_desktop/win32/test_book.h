#pragma once

#include <cstdint>

namespace folivex::test_support {

// The book that folivex_test_window shows in its book mode: pages 1 to N of PAGE_WIDTH by
// PAGE_HEIGHT pixels at the top left of its client area, with its own "次へ" button below them.
// Every pixel of every page differs from its neighbours and from the same pixel of the next
// page, so that a shot one pixel off or of the wrong page shows.
constexpr int PAGE_WIDTH = 320;
constexpr int PAGE_HEIGHT = 240;
constexpr int BUTTON_TOP = PAGE_HEIGHT + 10;
constexpr int BUTTON_WIDTH = 100;
constexpr int BUTTON_HEIGHT = 30;

// 0x00RRGGBB of pixel (x, y) of page `page` (from 1).
constexpr std::uint32_t book_pixel(int page, int x, int y) {
  const auto red = static_cast<std::uint32_t>((x * 7 + page * 50) & 0xFF);
  const auto green = static_cast<std::uint32_t>((y * 5 + page * 90) & 0xFF);
  const auto blue = static_cast<std::uint32_t>(((x ^ y) + page * 30) & 0xFF);
  return red << 16 | green << 8 | blue;
}

}  // namespace folivex::test_support
