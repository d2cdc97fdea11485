#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace folivex {

// A value that tells its listeners of every write, also of one that keeps the value.
template <class T>
class ValueHolder {
 public:
  explicit ValueHolder(T value) : _value(std::move(value)) {}

  const T& get() const { return _value; }
  void set(T value) {
    _value = std::move(value);
    for (const auto& listener : _listeners) listener();
  }
  void listen(std::function<void()> listener) { _listeners.push_back(std::move(listener)); }

 private:
  T _value;
  std::vector<std::function<void()>> _listeners;
};

}  // namespace folivex
