#include "run/turn_watch.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <utility>
#include <vector>

namespace folivex {
namespace {

std::size_t bytes_per_pixel(const Screenshot& shot) {
  return shot.layout == PixelLayout::RGB ? 3 : 4;
}

bool whole(const Screenshot& shot) {
  return shot.width > 0 && shot.height > 0 &&
         shot.pixels.size() >=
             std::size_t(shot.width) * std::size_t(shot.height) * bytes_per_pixel(shot);
}

bool same_colour(const std::uint8_t* a, const std::uint8_t* b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Colours this close count as one: a background dithered or shaded by a level or two.
constexpr int BLANK_TOLERANCE = 6;
// Stray pixels a blank picture may have: one in this many, and at least MIN_STRAY_PIXELS.
constexpr std::size_t STRAY_PIXEL_SHARE = 10'000;
constexpr std::size_t MIN_STRAY_PIXELS = 4;

bool close_colour(const std::uint8_t* a, const std::uint8_t* b) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(int(a[c]) - int(b[c])) > BLANK_TOLERANCE) return false;
  }
  return true;
}

// A picture together with the checksum of a sparse sample of it, so that most pairs of
// different pictures are told apart without reading them whole.
struct Look {
  Screenshot shot;
  std::uint64_t sample = 0;

  explicit Look(Screenshot picture) : shot(std::move(picture)), sample(sample_checksum(shot)) {}
  bool same_as(const Screenshot& other, std::uint64_t other_sample) const {
    return sample == other_sample && same_picture(shot, other);
  }
  bool same_as(const Look& other) const { return same_as(other.shot, other.sample); }
};

}  // namespace

bool blank_picture(const Screenshot& shot, ColumnRange columns) {
  const int left = std::max(columns.left, 0);
  const int right = std::min(columns.left + columns.width, shot.width);
  if (!whole(shot) || right <= left) return false;
  const std::size_t bands = bytes_per_pixel(shot);
  const auto pixel = [&](int x, int y) {
    return &shot.pixels[(std::size_t(y) * std::size_t(shot.width) + std::size_t(x)) * bands];
  };
  // The background is the colour most of the corners and the centre agree on, so that a
  // stray pixel in one of them does not decide it.
  const std::array<const std::uint8_t*, 5> samples{
      pixel(left, 0), pixel(right - 1, 0), pixel(left, shot.height - 1),
      pixel(right - 1, shot.height - 1), pixel((left + right) / 2, shot.height / 2)};
  const std::uint8_t* background = samples[0];
  long best = 0;
  for (const std::uint8_t* candidate : samples) {
    const auto votes = std::count_if(samples.begin(), samples.end(), [&](const std::uint8_t* p) {
      return same_colour(p, candidate);
    });
    if (votes > best) best = votes, background = candidate;
  }
  const std::size_t pixels = std::size_t(right - left) * std::size_t(shot.height);
  const std::size_t allowed = std::max(MIN_STRAY_PIXELS, pixels / STRAY_PIXEL_SHARE);
  std::size_t stray = 0;
  for (int y = 0; y < shot.height; ++y) {
    const std::uint8_t* p = pixel(left, y);
    for (int x = left; x < right; ++x, p += bands) {
      if (!close_colour(p, background) && ++stray > allowed) return false;
    }
  }
  return true;
}

bool caret_sized_change(const Screenshot& a, const Screenshot& b) {
  if (a.width != b.width || a.height != b.height || a.layout != b.layout || !whole(a) ||
      !whole(b)) {
    return false;
  }
  const std::size_t bands = bytes_per_pixel(a);
  const int max_width = a.width / 16;
  const int max_height = a.height / 8;
  int left = a.width, right = -1, top = -1;
  for (int y = 0; y < a.height; ++y) {
    const std::size_t row = std::size_t(y) * std::size_t(a.width) * bands;
    for (int x = 0; x < a.width; ++x) {
      if (same_colour(&a.pixels[row + std::size_t(x) * bands],
                      &b.pixels[row + std::size_t(x) * bands])) {
        continue;
      }
      left = std::min(left, x);
      right = std::max(right, x);
      if (top < 0) top = y;
      // Stops at the first row that shows the change is larger, as a turned page does.
      if (right - left + 1 > max_width || y - top + 1 > max_height) return false;
    }
  }
  return right >= 0;
}

TurnWatch::TurnWatch(Desktop& desktop, Clock& clock, const CancelSignal& cancel,
                     WindowHandle target, double first_settle)
    : _desktop(desktop), _clock(clock), _cancel(cancel), _target(target), _settle(first_settle) {}

Screenshot TurnWatch::shoot(const Rect& area) {
  _desktop.ensure_in_front(_target);
  return _desktop.capture(area);
}

bool TurnWatch::pause(double seconds) {
  const double deadline = _clock.now() + std::max(seconds, 0.0);
  // In slices, so that a closed viewer is noticed within one of them, not at the end. A
  // rounding remainder of the slices is no slice of its own.
  constexpr double NEGLIGIBLE = 1e-9;
  for (double now = _clock.now(); deadline - now > NEGLIGIBLE; now = _clock.now()) {
    if (_clock.wait(_cancel, std::min(POLL_SECONDS, deadline - now))) return true;
    _desktop.ensure_exists(_target);
  }
  return _cancel.is_set();
}

PageChange TurnWatch::next_page(const Rect& area, const Screenshot& previous, double timeout) {
  return _watch(area, &previous, timeout, POLL_SECONDS);
}

PageChange TurnWatch::still_page(const Rect& area, double timeout) {
  return _watch(area, nullptr, timeout, 0.0);
}

PageChange TurnWatch::_watch(const Rect& area, const Screenshot* previous, double timeout,
                             double first_look) {
  const double start = _clock.now();
  const double change_deadline = start + std::max(timeout, MIN_CHANGE_WAIT_SECONDS);
  const double restless_deadline = change_deadline + RESTLESS_SECONDS;
  // The first page follows no turn: it has no drawing of the viewer to wait out.
  const double settle = previous ? _settle : SETTLE_SECONDS;
  const std::uint64_t before_sample = previous ? sample_checksum(*previous) : 0;
  const bool before_blank = previous && blank_picture(*previous);
  // Pictures that differ from `previous` by a caret and that the screen left again for it.
  std::vector<Look> blinks;
  const auto is_previous = [&](const Look& look) {
    if (!previous) return false;
    if (look.same_as(*previous, before_sample)) return true;
    return std::any_of(blinks.begin(), blinks.end(),
                       [&](const Look& blink) { return look.same_as(blink); });
  };
  const auto doubtful = [&](const Screenshot& shot) {
    return previous &&
           ((!before_blank && blank_picture(shot)) || caret_sized_change(*previous, shot));
  };
  std::optional<Look> latest;  // the picture since the last change, unless it is `before`
  bool latest_doubtful = false;
  double still_since = 0;
  double stage_pause = 0;  // the longest of this turn's drawing
  const auto done = [&](PageChange::Kind kind) {
    if (previous) {  // a turn's drawing was seen
      _longest_stage_pause = std::max(_longest_stage_pause, stage_pause);
      _settle =
          std::clamp(STAGE_PAUSE_FACTOR * _longest_stage_pause, SETTLE_SECONDS, MAX_SETTLE_SECONDS);
    }
    return PageChange{kind, std::move(latest->shot)};
  };
  for (double pause = first_look, looked = start;; pause = POLL_SECONDS) {
    if (_clock.wait(_cancel, looked + pause - _clock.now())) {
      return {PageChange::Kind::CANCELLED, {}};
    }
    Look look(shoot(area));
    const double taken = _clock.now();
    if (latest && look.same_as(*latest)) {
      if (taken - still_since >= settle && (!latest_doubtful || taken >= change_deadline)) {
        return done(PageChange::Kind::SETTLED);
      }
    } else if (is_previous(look)) {
      if (latest && latest_doubtful && caret_sized_change(*previous, latest->shot)) {
        blinks.push_back(std::move(*latest));
      }
      latest.reset();
    } else {
      // A stage of the drawing that the viewer replaced with the next: not the page cleared
      // before drawing, nor a caret blinking, which are no stages.
      if (previous && latest && !latest_doubtful && !blank_picture(latest->shot) &&
          !caret_sized_change(latest->shot, look.shot)) {
        stage_pause = std::max(stage_pause, taken - still_since);
      }
      latest_doubtful = doubtful(look.shot);
      latest = std::move(look);
      still_since = taken;
    }
    // The next pause counts from here, the comparison included.
    looked = _clock.now();
    if (!latest && looked >= change_deadline) return {PageChange::Kind::UNCHANGED, {}};
    if (latest && looked >= restless_deadline) return done(PageChange::Kind::UNSETTLED);
  }
}

}  // namespace folivex
