#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "core/cancel_signal.h"

namespace folivex {

// Publishes image files as one document at `destination`. Gives `destination` once it is
// published, or nothing when `cancel` was found set; throws Error on failure.
class DocumentWriter {
 public:
  virtual ~DocumentWriter() = default;
  virtual std::optional<std::filesystem::path> write(
      const std::filesystem::path& destination, const std::vector<std::filesystem::path>& files,
      const std::optional<std::filesystem::path>& cover = std::nullopt,
      const CancelSignal* cancel = nullptr) = 0;
};

}  // namespace folivex
