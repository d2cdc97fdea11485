#pragma once

#include <memory>

#include "core/cancel_signal.h"
#include "recognition/recognition_job.h"

class QProcess;

namespace folivex {

// One worker process, started on the first page and again after it crashed or was killed.
// The engine runs out of this process so that a crash or a hang in it costs one page, never
// the capture or the PDF. Requests and answers go through the worker's standard input and
// output:
//   first:   "<path length>\n<language data folder, UTF-8>"
//   request: "<language> <dpi> <path length>\n<path, UTF-8>"
//   answer:  "OK <length>\n<encoded PageText>" or "ERROR <length>\n<message, UTF-8>"
// Not thread-safe: one thread drives one process.
class WorkerProcess {
 public:
  explicit WorkerProcess(WorkerCommand command);
  ~WorkerProcess();
  WorkerProcess(const WorkerProcess&) = delete;
  WorkerProcess& operator=(const WorkerProcess&) = delete;

  // Never throws: a page that fails has its reason in the outcome. A set `stop` kills the
  // worker and fails the page at once.
  RecognitionOutcome recognise(const RecognitionJob& job, const CancelSignal& stop);

 private:
  std::string start();
  void kill();

  WorkerCommand _command;
  std::unique_ptr<QProcess> _process;
};

}  // namespace folivex
