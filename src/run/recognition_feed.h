#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "recognition/worker_pool.h"
#include "run/run_recognition.h"

namespace folivex {

// A run's recognition on worker processes: all cores but one (at least one) while pages are
// taken, so that the capture keeps its pace, and every core once the last page is taken.
class RecognitionFeed : public RunRecognition {
 public:
  // `program_folder` holds the worker program (and on Windows the language data); `cores` is
  // how many the machine has.
  RecognitionFeed(std::filesystem::path program_folder, int cores);

  void begin(const std::string& language) override;
  void page_saved(const std::filesystem::path& page, double dpi) override;
  void pages_taken() override;
  bool finish(const CancelSignal& cancel, const Progress& progress) override;
  RecognitionOutcome outcome(const std::filesystem::path& page) const override;
  void end() override;

 private:
  std::filesystem::path _program_folder;
  int _cores;
  std::string _language;
  // Replaced only by begin() and end(), which no page_saved() overlaps.
  std::unique_ptr<WorkerPool> _pool;
};

}  // namespace folivex
