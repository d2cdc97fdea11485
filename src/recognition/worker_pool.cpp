#include "recognition/worker_pool.h"

#include <algorithm>
#include <utility>

#include "recognition/worker_process.h"

namespace folivex {

WorkerPool::WorkerPool(WorkerCommand command, int max_workers)
    : _command(std::move(command)), _max_workers(std::max(1, max_workers)) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(_mutex);
    _closing = true;
    _queue.clear();
  }
  _stop.set();
  _changed.notify_all();
  for (std::thread& thread : _threads) thread.join();
}

void WorkerPool::submit(RecognitionJob job) {
  {
    std::lock_guard lock(_mutex);
    if (_stop.is_set() || !_submitted.insert(job.image).second) return;
    _order.push_back(job.image);
    _queue.push_back(std::move(job));
    add_threads();
  }
  _changed.notify_all();
}

void WorkerPool::add_threads() {
  // Threads are started as pages come, never more than may work at once.
  while (int(_threads.size()) < _max_workers &&
         std::size_t(_busy) + _queue.size() > _threads.size()) {
    _threads.emplace_back([this] { work(); });
  }
}

void WorkerPool::set_max_workers(int max_workers) {
  {
    std::lock_guard lock(_mutex);
    _max_workers = std::max(1, max_workers);
    add_threads();
  }
  _changed.notify_all();
}

WorkerPool::Progress WorkerPool::progress() const {
  std::lock_guard lock(_mutex);
  return Progress{_done.size(), _order.size()};
}

bool WorkerPool::wait(const CancelSignal* cancel,
                      const std::function<void(Progress)>& on_progress) {
  std::unique_lock lock(_mutex);
  std::size_t reported = std::size_t(-1);
  for (;;) {
    const Progress now{_done.size(), _order.size()};
    if (on_progress && now.done != reported) {
      reported = now.done;
      lock.unlock();
      on_progress(now);
      lock.lock();
      continue;
    }
    if (now.done == now.submitted) return true;
    if ((cancel && cancel->is_set()) || _stop.is_set()) return false;
    // The cancel signal has no way to wake this wait; it is looked at often instead.
    _changed.wait_for(lock, std::chrono::milliseconds(50));
  }
}

std::optional<RecognitionOutcome> WorkerPool::outcome(const std::filesystem::path& image) const {
  std::lock_guard lock(_mutex);
  const auto found = _done.find(image);
  if (found == _done.end()) return std::nullopt;
  return found->second;
}

std::vector<RecognitionOutcome> WorkerPool::outcomes() const {
  std::lock_guard lock(_mutex);
  std::vector<RecognitionOutcome> list;
  for (const std::filesystem::path& image : _order) {
    const auto found = _done.find(image);
    if (found != _done.end()) list.push_back(found->second);
  }
  return list;
}

void WorkerPool::cancel() {
  {
    std::lock_guard lock(_mutex);
    _queue.clear();
  }
  _stop.set();
  _changed.notify_all();
}

void WorkerPool::work() {
  WorkerProcess process(_command);
  std::unique_lock lock(_mutex);
  for (;;) {
    _changed.wait(lock, [this] {
      return _closing || _stop.is_set() || (!_queue.empty() && _busy < _max_workers);
    });
    if (_closing || _stop.is_set()) return;
    RecognitionJob job = std::move(_queue.front());
    _queue.pop_front();
    ++_busy;
    lock.unlock();
    RecognitionOutcome outcome = process.recognise(job, _stop);
    lock.lock();
    --_busy;
    _done.insert_or_assign(job.image, std::move(outcome));
    _changed.notify_all();
  }
}

}  // namespace folivex
