#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace folivex {

// The warnings of the run that is going: the capture service's Warn adds them on the worker,
// the run controller takes them on the GUI thread once the run has ended.
class RunWarnings {
 public:
  void add(const std::string& text) {
    std::lock_guard lock(_mutex);
    _lines.push_back(text);
  }
  std::vector<std::string> take() {
    std::lock_guard lock(_mutex);
    return std::exchange(_lines, {});
  }

 private:
  std::mutex _mutex;
  std::vector<std::string> _lines;
};

}  // namespace folivex
