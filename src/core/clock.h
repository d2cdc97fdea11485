#pragma once

#include <chrono>

#include "core/cancel_signal.h"

namespace folivex {

// Time as a run sees it; tests replace it so that waits take no real time.
class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds from an arbitrary origin; never goes back.
  virtual double now() const = 0;
  // Waits up to `seconds` on `cancel`: true as soon as it is set, false when the time is up.
  virtual bool wait(const CancelSignal& cancel, double seconds) = 0;
};

// The steady clock and CancelSignal's own timed wait.
class SteadyClock : public Clock {
 public:
  double now() const override;
  bool wait(const CancelSignal& cancel, double seconds) override;
};

// One shared instance; it holds no state.
Clock& steady_clock();

// The date and time of day, for what a file records of when it was made; tests fix it.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual std::chrono::system_clock::time_point now() const = 0;
};

// The system's clock; one shared instance, which holds no state.
const WallClock& system_wall_clock();

}  // namespace folivex
