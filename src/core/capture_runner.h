#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "core/cancel_signal.h"
#include "core/models.h"

namespace folivex {

// Carries out capture runs; the main window's view of CaptureService.
class CaptureRunner {
 public:
  using Progress = std::function<void(double percent)>;

  virtual ~CaptureRunner() = default;
  // The published PDF's path, or nothing when cancelled. Every failure passes out.
  virtual std::optional<std::filesystem::path> run(const CaptureRequest& request,
                                                   CancelSignal& cancel,
                                                   const Progress& progress) = 0;
};

}  // namespace folivex
