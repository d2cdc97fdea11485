#pragma once

#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "run/capture_runner.h"

namespace folivex {

// A report of the worker to the GUI thread.
struct RunEvent {
  enum class Kind { PROGRESS, STATUS, DONE, FAILURE };
  Kind kind = Kind::PROGRESS;
  double percent = 0;                   // PROGRESS
  std::optional<CaptureResult> result;  // DONE: what was published, or nothing when cancelled
  std::string message;                  // FAILURE; STATUS: what the run is doing
};

// First in, first out, safe between threads, unbounded.
class EventQueue {
 public:
  void post(RunEvent event) {
    std::lock_guard lock(_mutex);
    _events.push_back(std::move(event));
  }
  std::optional<RunEvent> take() {
    std::lock_guard lock(_mutex);
    if (_events.empty()) return std::nullopt;
    RunEvent event = std::move(_events.front());
    _events.pop_front();
    return event;
  }

 private:
  std::mutex _mutex;
  std::deque<RunEvent> _events;
};

}  // namespace folivex
