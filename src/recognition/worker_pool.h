#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "core/cancel_signal.h"
#include "recognition/recognition_job.h"

namespace folivex {

// Recognises pages on up to `max_workers` worker processes at once, in the order submitted.
// Every method may be called from any thread.
class WorkerPool {
 public:
  struct Progress {
    std::size_t done = 0;
    std::size_t submitted = 0;
  };

  WorkerPool(WorkerCommand command, int max_workers);
  // Cancels what is left and ends the workers.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues a page. Ignored after cancel() and for an image already submitted.
  void submit(RecognitionJob job);
  // From now on at most `max_workers` pages (at least 1) are recognised at once; pages already
  // being recognised finish.
  void set_max_workers(int max_workers);
  Progress progress() const;
  // Waits until every page submitted is done (true) or `cancel` is set (false). Calls
  // `on_progress` on this thread at the start and after each page done.
  bool wait(const CancelSignal* cancel = nullptr,
            const std::function<void(Progress)>& on_progress = {});
  // The outcome of the page submitted with this image; nothing while it is not done.
  std::optional<RecognitionOutcome> outcome(const std::filesystem::path& image) const;
  // The outcomes of the pages done, in the order they were submitted.
  std::vector<RecognitionOutcome> outcomes() const;
  // Drops the queued pages and kills the running workers; their pages fail. wait() returns.
  void cancel();

 private:
  // Needs _mutex held.
  void add_threads();
  void work();

  const WorkerCommand _command;
  mutable std::mutex _mutex;
  std::condition_variable _changed;
  std::deque<RecognitionJob> _queue;
  std::vector<std::filesystem::path> _order;
  std::set<std::filesystem::path> _submitted;
  std::map<std::filesystem::path, RecognitionOutcome> _done;
  int _max_workers = 1;
  int _busy = 0;
  bool _closing = false;
  CancelSignal _stop;
  std::vector<std::thread> _threads;
};

}  // namespace folivex
