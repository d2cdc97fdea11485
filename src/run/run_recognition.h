#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "core/cancel_signal.h"
#include "recognition/recognition_job.h"

namespace folivex {

// Recognises the text of a run's pages while the run goes on: each page as soon as its file is
// complete, on the cores the capture does not need until the last page is taken. One run at a
// time: begin, pages, finish or end, then the next run may begin.
class RunRecognition {
 public:
  using Progress = std::function<void(std::size_t done, std::size_t total)>;

  virtual ~RunRecognition() = default;
  // Before the run's first page is turned. Throws Error when `language` cannot be recognised
  // here (its data is missing), so that the run stops before it starts.
  virtual void begin(const std::string& language) = 0;
  // A page file of `dpi` pixels per inch is complete on disk. Called on any thread.
  virtual void page_saved(const std::filesystem::path& page, double dpi) = 0;
  // The last page is taken: recognition may use every core.
  virtual void pages_taken() = 0;
  // Waits for every page saved, calling `progress` on this thread at the start and after each
  // page. False when `cancel` was set first.
  virtual bool finish(const CancelSignal& cancel, const Progress& progress) = 0;
  // What became of a page saved: its text, or why it has none. Only after finish() is true.
  virtual RecognitionOutcome outcome(const std::filesystem::path& page) const = 0;
  // Stops what is left of the run's recognition. Does nothing when nothing runs.
  virtual void end() = 0;
};

}  // namespace folivex
