#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "core/cancel_signal.h"

namespace folivex {

// The pixel density assumed for a screen that does not tell its own.
inline constexpr double DEFAULT_SCREEN_DPI = 96.0;
// The longest side of a page a writer takes: PDF readers need not show a larger one.
inline constexpr double MAX_PAGE_INCHES = 200.0;

// Publishes image files as one document at `destination`. Gives `destination` once it is
// published, or nothing when `cancel` was found set; throws Error on failure. Pages show at
// the size the images had on a screen of `screen_dpi` pixels per inch.
class DocumentWriter {
 public:
  virtual ~DocumentWriter() = default;
  virtual std::optional<std::filesystem::path> write(
      const std::filesystem::path& destination, const std::vector<std::filesystem::path>& files,
      const std::optional<std::filesystem::path>& cover = std::nullopt,
      const CancelSignal* cancel = nullptr, double screen_dpi = DEFAULT_SCREEN_DPI) = 0;
};

}  // namespace folivex
