#include "core/turn_watch.h"

#include <algorithm>
#include <utility>

namespace folivex {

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
  const double start = _clock.now();
  double deadline = start + std::max(timeout, 0.0);
  const Screenshot* latest = &previous;
  std::optional<Screenshot> changed;
  double still_since = 0;
  for (double poll = start;;) {
    poll += POLL_SECONDS;
    if (_clock.wait(_cancel, poll - _clock.now())) return {PageChange::Kind::CANCELLED, {}};
    poll = _clock.now();
    Screenshot shot = shoot(area);
    const double taken = _clock.now();
    if (!same_picture(shot, *latest)) {
      if (!changed) deadline = std::max(deadline, taken + SETTLE_SECONDS);
      changed = std::move(shot);
      latest = &*changed;
      still_since = taken;
    } else if (changed && taken - still_since >= SETTLE_SECONDS) {
      return {PageChange::Kind::SETTLED, std::move(changed)};
    }
    if (taken >= deadline) {
      if (!changed) return {PageChange::Kind::UNCHANGED, {}};
      return {PageChange::Kind::UNSETTLED, std::move(changed)};
    }
  }
}

}  // namespace folivex
