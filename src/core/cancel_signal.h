#pragma once

#include <condition_variable>
#include <mutex>

namespace folivex {

// A flag any thread may set and any thread may wait on with a time-out.
class CancelSignal {
 public:
  void set();
  bool is_set() const;
  // True as soon as the flag is set, false once `seconds` have passed. Any finite or
  // infinite length is safe; NaN and negative lengths do not wait.
  bool wait(double seconds) const;

 private:
  mutable std::mutex _mutex;
  mutable std::condition_variable _changed;
  bool _set = false;
};

}  // namespace folivex
