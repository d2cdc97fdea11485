#include "core/clock.h"

#include <chrono>

namespace folivex {

double SteadyClock::now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool SteadyClock::wait(const CancelSignal& cancel, double seconds) {
  return cancel.wait(seconds);
}

Clock& steady_clock() {
  static SteadyClock clock;
  return clock;
}

namespace {

class SystemWallClock : public WallClock {
 public:
  std::chrono::system_clock::time_point now() const override {
    return std::chrono::system_clock::now();
  }
};

}  // namespace

const WallClock& system_wall_clock() {
  static const SystemWallClock clock;
  return clock;
}

}  // namespace folivex
