#include "recognition/worker/ruby_filter.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace folivex {

namespace {

// Grey levels below this are ink. Readings are so small that the smoothing of their edges takes
// much of their strokes above a middle grey, where a glyph falls apart into specks; counted
// from a light grey, it stays whole.
constexpr int INK_THRESHOLD = 192;
// Components under this many pixels both ways are specks, too small to tell anything by.
constexpr int SPECK_PX = 3;
// With fewer glyphs than this a page gives no measure of its characters.
constexpr size_t MIN_GLYPHS = 20;
// A first guess of the character size: kanji in parts, small kana and punctuation stay under
// it, whole kanji and most kana reach it.
constexpr double ROUGH_SIZE_SHARE = 0.8;
// Readings are set at about half the text's size, notes in small print at 70 % or more; a line
// of text reaches most of the size even where it holds small kana and punctuation.
constexpr double MAX_READING_SIZE = 0.62;
constexpr double MIN_LINE_SIZE = 0.75;
// Readings sit against their line; the line above lies most of a character away.
constexpr double MAX_READING_GAP = 0.4;

struct Rect {
  int left, top, right, bottom;  // right and bottom exclusive
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

std::vector<Rect> rects_of(Boxa* boxa) {
  std::vector<Rect> rects;
  const int count = boxa ? int(boxaGetCount(boxa)) : 0;
  for (int i = 0; i < count; ++i) {
    l_int32 x, y, w, h;
    if (boxaGetBoxGeometry(boxa, i, &x, &y, &w, &h) == 0) rects.push_back({x, y, x + w, y + h});
  }
  return rects;
}

// The median height of the runs, each counted by its length, so that the lines of text
// outweigh the short runs of readings however many of those there are.
int length_weighted_median_height(const std::vector<Rect>& runs) {
  std::vector<std::pair<int, long>> heights;  // height, length
  long total = 0;
  for (const Rect& run : runs) {
    heights.emplace_back(run.height(), run.width());
    total += run.width();
  }
  std::sort(heights.begin(), heights.end());
  long seen = 0;
  for (const auto& [height, length] : heights) {
    seen += length;
    if (2 * seen >= total) return height;
  }
  return 0;
}

// What a run stands on: the top of the line of text it belongs to, and the blank rows between
// the run and what lies right under it (that line, or the rest of the reading).
struct Footing {
  int line_top;
  int gap;
};

// Where `run` stands, if it is a reading: right over a line, or over a part of a reading
// already found (`footings`, by run) of a glyph that the threshold broke into pieces.
std::optional<Footing> footing(const Rect& run, const std::vector<Rect>& runs,
                               const std::vector<std::optional<Footing>>& footings, int size) {
  const int centre = (run.left + run.right) / 2;
  for (size_t i = 0; i < runs.size(); ++i) {
    const Rect& under = runs[i];
    const int gap = under.top - run.bottom;
    if (under.left > centre || centre >= under.right || gap < 0 || gap > MAX_READING_GAP * size) {
      continue;
    }
    if (under.height() >= MIN_LINE_SIZE * size) return Footing{under.top, gap};
    if (footings[i] &&
        footings[i]->line_top - run.top <= (MAX_READING_SIZE + MAX_READING_GAP) * size) {
      return Footing{footings[i]->line_top, gap};
    }
  }
  return std::nullopt;
}

// The ink of the readings on a page of horizontal lines (`ink`: 1 bpp, ink set), or nullptr.
PixPtr readings_of_lines(Pix* ink) {
  const BoxaPtr glyph_boxes(pixConnCompBB(ink, 8));
  std::vector<int> heights;
  for (const Rect& glyph : rects_of(glyph_boxes.get())) {
    if (std::max(glyph.width(), glyph.height()) >= SPECK_PX) heights.push_back(glyph.height());
  }
  if (heights.size() < MIN_GLYPHS) return nullptr;
  const auto at = heights.begin() + std::ptrdiff_t(double(heights.size() - 1) * ROUGH_SIZE_SHARE);
  std::nth_element(heights.begin(), at, heights.end());
  const int rough_size = *at;
  if (rough_size < 2 * SPECK_PX) return nullptr;
  // Joined along the line by half a character, the glyphs of a line (or of one reading) become
  // one run, while a reading stays apart from the line under it.
  const PixPtr joined(pixDilateBrick(nullptr, ink, rough_size / 2 + 1, 1));
  if (!joined) return nullptr;
  const BoxaPtr run_boxes(pixConnCompBB(joined.get(), 4));
  const std::vector<Rect> runs = rects_of(run_boxes.get());
  const int size = length_weighted_median_height(runs);
  std::vector<std::optional<Footing>> footings(runs.size());
  for (bool found = true; found;) {
    found = false;
    for (size_t i = 0; i < runs.size(); ++i) {
      if (footings[i] || runs[i].height() > MAX_READING_SIZE * size) continue;
      footings[i] = footing(runs[i], runs, footings, size);
      found = found || footings[i];
    }
  }
  PixPtr readings;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (!footings[i]) continue;
    if (!readings) {
      readings.reset(pixCreate(pixGetWidth(ink), pixGetHeight(ink), 1));
      if (!readings) return nullptr;
    }
    // The run's whole box: nothing else lies in it (it would have joined the run), and the
    // glyphs' smoothed edges, lighter than the threshold, go too. A row more each way but
    // towards the line, when that row is the line's.
    const Rect& run = runs[i];
    const int top = std::max(run.top - 1, 0);
    const int bottom = run.bottom + std::min(footings[i]->gap - 1, 1);
    pixRasterop(readings.get(), run.left, top, run.width(), bottom - top, PIX_SET, nullptr, 0, 0);
  }
  return readings;
}

}  // namespace

PixPtr without_ruby(Pix* page, bool vertical) {
  const PixPtr grey(pixConvertTo8(page, 0));
  if (!grey) return nullptr;
  PixPtr ink(pixThresholdToBinary(grey.get(), INK_THRESHOLD));
  // Turned a quarter left, columns become lines with their readings above them.
  if (ink && vertical) ink.reset(pixRotate90(ink.get(), -1));
  if (!ink) return nullptr;
  PixPtr readings = readings_of_lines(ink.get());
  if (readings && vertical) readings.reset(pixRotate90(readings.get(), 1));
  if (!readings) return nullptr;
  const bool grey_page = pixGetDepth(page) == 8 && !pixGetColormap(page);
  PixPtr painted(pixGetDepth(page) == 32 || grey_page ? pixCopy(nullptr, page)
                                                      : pixConvertTo32(page));
  if (!painted) return nullptr;
  pixSetMasked(painted.get(), readings.get(), pixGetDepth(painted.get()) == 32 ? 0xffffff00 : 255);
  return painted;
}

}  // namespace folivex
