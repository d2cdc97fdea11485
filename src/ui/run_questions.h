#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

namespace folivex {

// The yes-or-no questions of the run that is going: the capture service asks on the worker and
// waits, the run controller asks the user on the GUI thread while it takes the run's events.
class RunQuestions {
 public:
  // Waits for the answer; no once closed.
  bool ask(const std::string& question) {
    std::unique_lock lock(_mutex);
    _question = question;
    _answer.reset();
    _changed.wait(lock, [this] { return _answer || _closed; });
    _question.reset();
    return !_closed && *_answer;
  }
  // The question waiting for an answer, if any.
  std::optional<std::string> waiting() {
    std::lock_guard lock(_mutex);
    return _answer ? std::nullopt : _question;
  }
  void answer(bool yes) {
    {
      std::lock_guard lock(_mutex);
      if (_question) _answer = yes;
    }
    _changed.notify_all();
  }
  // Every question, now and later, is answered no: nobody is left to ask.
  void close() {
    {
      std::lock_guard lock(_mutex);
      _closed = true;
    }
    _changed.notify_all();
  }

 private:
  std::mutex _mutex;
  std::condition_variable _changed;
  std::optional<std::string> _question;
  std::optional<bool> _answer;
  bool _closed = false;
};

}  // namespace folivex
