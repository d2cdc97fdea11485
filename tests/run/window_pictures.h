#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/models.h"
#include "core/screenshot.h"

namespace folivex::test_support {

struct Colour {
  std::uint8_t r = 0, g = 0, b = 0;
};

inline constexpr Colour WHITE{255, 255, 255};
inline constexpr Colour INK{20, 20, 30};
inline constexpr Colour WINDOW_GREY{200, 200, 200};

// A window's picture drawn from rectangles, as a reader shows a page: background fills, lines of
// "characters" (blocks of ink whose shapes follow a seed), bars.
class WindowPicture {
 public:
  WindowPicture(int width, int height, Colour background)
      : _width(width), _height(height), _pixels(std::size_t(width) * std::size_t(height)) {
    fill(Rect{0, 0, width, height}, background);
  }

  WindowPicture& fill(const Rect& area, Colour colour) {
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, _height); ++y) {
      for (int x = std::max(area.left, 0); x < std::min(area.right, _width); ++x) {
        _pixels[std::size_t(y) * std::size_t(_width) + std::size_t(x)] = colour;
      }
    }
    return *this;
  }

  // Lines 12 pixels high, 8 apart, of characters 10 wide and 3 apart, each a block of ink of a
  // shape of its own for `seed`, and now and then a space.
  WindowPicture& text(const Rect& area, int seed, Colour ink = INK) {
    std::uint32_t state = std::uint32_t(seed) * 2654435761u + 12345u;
    const auto next = [&state] {
      state = state * 1103515245u + 12345u;
      return int(state >> 16 & 0x7fff);
    };
    for (int y = area.top; y + 12 <= area.bottom; y += 20) {
      for (int x = area.left; x + 10 <= area.right; x += 13) {
        if (next() % 7 == 0) continue;
        const int w = 4 + next() % 7;
        const int h = 6 + next() % 7;
        const int dx = next() % (11 - w);
        fill(Rect{x + dx, y + 12 - h, x + dx + w, y + 12}, ink);
      }
    }
    return *this;
  }

  Screenshot shot(PixelLayout layout = PixelLayout::RGB) const {
    const std::size_t bands = layout == PixelLayout::RGB ? 3 : 4;
    Screenshot shot{_width, _height, layout, std::vector<std::uint8_t>(_pixels.size() * bands)};
    for (std::size_t i = 0; i < _pixels.size(); ++i) {
      std::uint8_t* p = &shot.pixels[i * bands];
      const Colour c = _pixels[i];
      if (layout == PixelLayout::RGB) {
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
      } else {
        p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 0;
      }
    }
    return shot;
  }

 private:
  int _width;
  int _height;
  std::vector<Colour> _pixels;
};

}  // namespace folivex::test_support
