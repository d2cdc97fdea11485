#include "core/cancel_signal.h"

#include <algorithm>
#include <chrono>

namespace folivex {

void CancelSignal::set() {
  {
    std::lock_guard lock(_mutex);
    _set = true;
  }
  _changed.notify_all();
}

bool CancelSignal::is_set() const {
  std::lock_guard lock(_mutex);
  return _set;
}

bool CancelSignal::wait(double seconds) const {
  using Clock = std::chrono::steady_clock;
  // Long waits go in slices so that the deadline never overflows the clock's range.
  constexpr double SLICE_SECONDS = 1e6;
  std::unique_lock lock(_mutex);
  double remaining = seconds > 0 ? seconds : 0;  // also maps NaN to 0
  do {
    const double slice = std::min(remaining, SLICE_SECONDS);
    remaining -= slice;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(slice));
    if (_changed.wait_until(lock, deadline, [this] { return _set; })) return true;
  } while (remaining > 0);
  return _set;
}

}  // namespace folivex
