#include "run/turn_watch.h"

#include <algorithm>
#include <utility>

namespace folivex {
namespace {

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

TurnWatch::TurnWatch(Desktop& desktop, Clock& clock, const CancelSignal& cancel,
                     WindowHandle target)
    : _desktop(desktop), _clock(clock), _cancel(cancel), _target(target) {}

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
  const std::uint64_t before_sample = previous ? sample_checksum(*previous) : 0;
  std::optional<Look> latest;  // the picture since the last change, unless it is `before`
  double still_since = 0;
  for (double pause = first_look, looked = start;; pause = POLL_SECONDS) {
    if (_clock.wait(_cancel, looked + pause - _clock.now())) {
      return {PageChange::Kind::CANCELLED, {}};
    }
    Look look(shoot(area));
    const double taken = _clock.now();
    if (latest && look.same_as(*latest)) {
      if (taken - still_since >= SETTLE_SECONDS) {
        return {PageChange::Kind::SETTLED, std::move(latest->shot)};
      }
    } else if (previous && look.same_as(*previous, before_sample)) {
      latest.reset();
    } else {
      latest = std::move(look);
      still_since = taken;
    }
    // The next pause counts from here, the comparison included.
    looked = _clock.now();
    if (!latest && looked >= change_deadline) return {PageChange::Kind::UNCHANGED, {}};
    if (latest && looked >= restless_deadline) {
      return {PageChange::Kind::UNSETTLED, std::move(latest->shot)};
    }
  }
}

}  // namespace folivex
