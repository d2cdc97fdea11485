#include "run/page_fit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <vector>

namespace folivex {
namespace {

// Changes are gathered in square cells of this many pixels before they are joined into blocks.
constexpr int CELL = 8;
// Cells of change at most this many cells apart are one block: the gaps between the characters
// and lines of a text, not the margin between a page and what lies beside it.
constexpr int BLOCK_REACH = 2;
// Colours this close are the page's background: one dithered or shaded by a level or two.
constexpr int BACKGROUND_TOLERANCE = 6;
// A strip just outside the page found so far belongs to the page when at most this share of its
// pixels neither changed nor show the page's background; beyond the page's edge, a frame, a bar
// or the window's own background fill the strip.
constexpr double MAX_FOREIGN_SHARE = 0.25;
// A strip with more than that is passed over when, within this many pixels, a strip of the bare
// page follows and the strips between show at least this share of its background: a running
// head or a heading that the turn left as it was, not the page's edge or a frame around it.
constexpr int MAX_PASSED_OVER = 64;
constexpr double MIN_PASSED_BACKGROUND = 0.3;
constexpr double MAX_BARE_FOREIGN_SHARE = 0.01;
// The other page of a spread: a block with at least this share of the largest block's change
// whose page lies beside the first, at least this share of its height and this share of its
// width.
constexpr double SPREAD_MIN_CHANGE = 0.25;
constexpr double SPREAD_MIN_HEIGHT = 0.9;
constexpr double SPREAD_MIN_WIDTH = 0.5;
// Blocks tried as the other page before the search gives up.
constexpr int MAX_SPREAD_TRIES = 8;

// The pixels of the two pictures, which have one size and layout.
class PicturePair {
 public:
  PicturePair(const Screenshot& before, const Screenshot& after)
      : width(before.width),
        height(before.height),
        _before(before.pixels.data()),
        _after(after.pixels.data()),
        _bands(before.layout == PixelLayout::RGB ? 3 : 4) {}

  const std::uint8_t* before(int x, int y) const { return _before + _offset(x, y); }
  bool changed(int x, int y) const {
    const std::size_t at = _offset(x, y);
    return _before[at] != _after[at] || _before[at + 1] != _after[at + 1] ||
           _before[at + 2] != _after[at + 2];
  }
  std::uint32_t colour(int x, int y) const {
    const std::uint8_t* p = before(x, y);
    return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
  }

  const int width;
  const int height;

 private:
  std::size_t _offset(int x, int y) const {
    return (std::size_t(y) * std::size_t(width) + std::size_t(x)) * _bands;
  }

  const std::uint8_t* _before;
  const std::uint8_t* _after;
  std::size_t _bands;
};

bool whole(const Screenshot& shot) {
  const std::size_t bands = shot.layout == PixelLayout::RGB ? 3 : 4;
  return shot.width > 0 && shot.height > 0 &&
         shot.pixels.size() >= std::size_t(shot.width) * std::size_t(shot.height) * bands;
}

// A block of change: its changed cells and the exact box of its changed pixels.
struct Block {
  int cells = 0;
  Rect box;
};

Rect united(const Rect& a, const Rect& b) {
  return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

// The blocks of change, the largest (by changed cells) first.
std::vector<Block> change_blocks(const PicturePair& pictures) {
  const int columns = (pictures.width + CELL - 1) / CELL;
  const int rows = (pictures.height + CELL - 1) / CELL;
  // Each cell's box of changed pixels; empty (right == 0) when nothing in it changed.
  std::vector<Rect> cells(std::size_t(columns) * std::size_t(rows));
  for (int y = 0; y < pictures.height; ++y) {
    for (int x = 0; x < pictures.width; ++x) {
      if (!pictures.changed(x, y)) continue;
      Rect& cell = cells[std::size_t(y / CELL) * std::size_t(columns) + std::size_t(x / CELL)];
      cell = cell.right == 0 ? Rect{x, y, x + 1, y + 1} : united(cell, Rect{x, y, x + 1, y + 1});
    }
  }
  std::vector<Block> blocks;
  std::vector<bool> seen(cells.size(), false);
  std::vector<int> pending;
  for (std::size_t start = 0; start < cells.size(); ++start) {
    if (seen[start] || cells[start].right == 0) continue;
    Block block{0, cells[start]};
    seen[start] = true;
    pending.assign(1, int(start));
    while (!pending.empty()) {
      const int at = pending.back();
      pending.pop_back();
      ++block.cells;
      block.box = united(block.box, cells[std::size_t(at)]);
      const int cx = at % columns;
      const int cy = at / columns;
      for (int ny = std::max(0, cy - BLOCK_REACH); ny <= std::min(rows - 1, cy + BLOCK_REACH);
           ++ny) {
        for (int nx = std::max(0, cx - BLOCK_REACH); nx <= std::min(columns - 1, cx + BLOCK_REACH);
             ++nx) {
          const std::size_t next = std::size_t(ny) * std::size_t(columns) + std::size_t(nx);
          if (seen[next] || cells[next].right == 0) continue;
          seen[next] = true;
          pending.push_back(int(next));
        }
      }
    }
    blocks.push_back(block);
  }
  std::stable_sort(blocks.begin(), blocks.end(),
                   [](const Block& a, const Block& b) { return a.cells > b.cells; });
  return blocks;
}

// The colour most of the unchanged pixels within `box` have: the background the text of the
// page stands on.
std::uint32_t background_colour(const PicturePair& pictures, const Rect& box) {
  std::unordered_map<std::uint32_t, int> counts;
  // Every pixel of a small box, a sample of a large one.
  const int step = box.width() * box.height() > 250'000 ? 3 : 1;
  for (int y = box.top; y < box.bottom; y += step) {
    for (int x = box.left; x < box.right; x += step) {
      if (!pictures.changed(x, y)) ++counts[pictures.colour(x, y)];
    }
  }
  std::uint32_t best = 0;
  int most = -1;
  for (const auto& [colour, count] : counts) {
    if (count > most || (count == most && colour < best)) best = colour, most = count;
  }
  return best;
}

class PageGrowth {
 public:
  PageGrowth(const PicturePair& pictures, std::uint32_t background)
      : _pictures(pictures), _background(background) {}

  // `page` grown, a side at a time as far as it goes, while the strip beyond the side is the
  // page's; round the sides again while one grew.
  Rect grow(Rect page) const {
    for (bool grew = true; grew;) {
      grew = false;
      for (const Side side : {Side::TOP, Side::BOTTOM, Side::LEFT, Side::RIGHT}) {
        while (_extend(page, side)) grew = true;
      }
    }
    return page;
  }

 private:
  enum class Side { TOP, BOTTOM, LEFT, RIGHT };

  // The strip `distance` pixels beyond the side (0 is the one next to it); nothing past the
  // pictures' edge.
  std::optional<Rect> _strip(const Rect& page, Side side, int distance) const {
    switch (side) {
      case Side::TOP:
        if (page.top - 1 - distance < 0) return std::nullopt;
        return Rect{page.left, page.top - 1 - distance, page.right, page.top - distance};
      case Side::BOTTOM:
        if (page.bottom + distance >= _pictures.height) return std::nullopt;
        return Rect{page.left, page.bottom + distance, page.right, page.bottom + distance + 1};
      case Side::LEFT:
        if (page.left - 1 - distance < 0) return std::nullopt;
        return Rect{page.left - 1 - distance, page.top, page.left - distance, page.bottom};
      case Side::RIGHT:
        if (page.right + distance >= _pictures.width) return std::nullopt;
        return Rect{page.right + distance, page.top, page.right + distance + 1, page.bottom};
    }
    return std::nullopt;
  }

  static void _move(Rect& page, Side side, int pixels) {
    switch (side) {
      case Side::TOP:
        page.top -= pixels;
        break;
      case Side::BOTTOM:
        page.bottom += pixels;
        break;
      case Side::LEFT:
        page.left -= pixels;
        break;
      case Side::RIGHT:
        page.right += pixels;
        break;
    }
  }

  // Moves the side over the next strip, or over the strips up to the bare page beyond what the
  // turn left standing on it; false when the side is at the page's edge.
  bool _extend(Rect& page, Side side) const {
    const std::optional<Rect> next = _strip(page, side, 0);
    if (!next) return false;
    if (_shares(*next).foreign <= MAX_FOREIGN_SHARE) {
      _move(page, side, 1);
      return true;
    }
    for (int distance = 0; distance <= MAX_PASSED_OVER; ++distance) {
      const std::optional<Rect> strip = _strip(page, side, distance);
      if (!strip) return false;
      const Shares shares = _shares(*strip);
      if (shares.background < MIN_PASSED_BACKGROUND) return false;
      if (shares.foreign <= MAX_BARE_FOREIGN_SHARE) {
        _move(page, side, distance + 1);
        return true;
      }
    }
    return false;
  }

  bool _background_at(int x, int y) const {
    const std::uint32_t colour = _pictures.colour(x, y);
    for (int shift = 0; shift <= 16; shift += 8) {
      const int a = int(colour >> shift & 0xff);
      const int b = int(_background >> shift & 0xff);
      if (std::abs(a - b) > BACKGROUND_TOLERANCE) return false;
    }
    return true;
  }

  // Of the strip's pixels, the shares that show the page's background in both pictures, and
  // that neither changed with the turn nor show the background: the page's edge, a frame,
  // another control, or what the turn left on the page.
  struct Shares {
    double background = 0;
    double foreign = 0;
  };
  Shares _shares(const Rect& strip) const {
    std::int64_t background = 0;
    std::int64_t foreign = 0;
    for (int y = strip.top; y < strip.bottom; ++y) {
      for (int x = strip.left; x < strip.right; ++x) {
        if (_pictures.changed(x, y)) continue;
        ++(_background_at(x, y) ? background : foreign);
      }
    }
    const auto pixels = double(strip.width() * strip.height());
    return {double(background) / pixels, double(foreign) / pixels};
  }

  const PicturePair& _pictures;
  std::uint32_t _background;
};

Rect grown_page(const PicturePair& pictures, const Rect& box) {
  return PageGrowth(pictures, background_colour(pictures, box)).grow(box);
}

bool inside(const Rect& box, const Rect& page) {
  return box.left >= page.left && box.right <= page.right && box.top >= page.top &&
         box.bottom <= page.bottom;
}

// Whether `other` is the second page of a spread whose first is `page`: beside it, not far from
// it, of about its height and at the same height.
bool facing(const Rect& page, const Rect& other) {
  const bool beside = other.left >= page.right || other.right <= page.left;
  const std::int64_t gap = std::max(other.left - page.right, page.left - other.right);
  const std::int64_t overlap =
      std::int64_t(std::min(page.bottom, other.bottom)) - std::max(page.top, other.top);
  const std::int64_t shorter = std::min(page.height(), other.height());
  const std::int64_t taller = std::max(page.height(), other.height());
  const std::int64_t wider = std::max(page.width(), other.width());
  return beside && gap <= wider / 2 && shorter >= SPREAD_MIN_HEIGHT * double(taller) &&
         overlap >= SPREAD_MIN_HEIGHT * double(shorter) &&
         std::min(page.width(), other.width()) >= SPREAD_MIN_WIDTH * double(wider);
}

}  // namespace

PageFit find_page(const Screenshot& before, const Screenshot& after) {
  if (before.width != after.width || before.height != after.height ||
      before.layout != after.layout || !whole(before) || !whole(after)) {
    return {};
  }
  const PicturePair pictures(before, after);
  const std::vector<Block> blocks = change_blocks(pictures);
  if (blocks.empty()) return {};
  const Block& largest = blocks.front();
  if (largest.box.width() <= pictures.width / 16 && largest.box.height() <= pictures.height / 8) {
    return {PageFit::Kind::TOO_SMALL, {}};
  }
  const Rect page = grown_page(pictures, largest.box);
  int tries = 0;
  for (auto block = blocks.begin() + 1; block != blocks.end() && tries < MAX_SPREAD_TRIES;
       ++block) {
    if (block->cells < SPREAD_MIN_CHANGE * largest.cells) break;
    if (inside(block->box, page)) continue;
    ++tries;
    const Rect other = grown_page(pictures, block->box);
    if (facing(page, other)) return {PageFit::Kind::FOUND, united(page, other)};
  }
  return {PageFit::Kind::FOUND, page};
}

}  // namespace folivex
