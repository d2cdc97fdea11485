#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/cancel_signal.h"
#include "core/models.h"

namespace folivex {

// A run that published its PDF.
struct CaptureResult {
  // "cap_output.pdf", or a numbered name beside it when that one was held open.
  std::filesystem::path pdf;
  // Page images saved.
  std::size_t pages = 0;
  // The run waited for changes and the page stopped changing before `count` was reached.
  bool book_ended = false;
  // The pages whose text could not be recognised, each "file name: reason"; they are in the
  // PDF without text.
  std::vector<std::string> unrecognised;

  bool operator==(const CaptureResult&) const = default;
};

// Carries out capture runs; the main window's view of CaptureService.
class CaptureRunner {
 public:
  using Progress = std::function<void(double percent)>;

  virtual ~CaptureRunner() = default;
  // What was published, or nothing when cancelled. Every failure passes out.
  virtual std::optional<CaptureResult> run(const CaptureRequest& request, CancelSignal& cancel,
                                           const Progress& progress) = 0;
};

}  // namespace folivex
