#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "core/document_writer.h"

namespace folivex {

// Writes one page per image (cover first) into a PDF and publishes it with one rename.
class PdfWriter : public DocumentWriter {
 public:
  std::optional<std::filesystem::path> write(
      const std::filesystem::path& destination, const std::vector<std::filesystem::path>& files,
      const std::optional<std::filesystem::path>& cover = std::nullopt,
      const CancelSignal* cancel = nullptr) override;
};

// "cap_output.pdf" in `save` from the named files there, with no way to cancel.
std::optional<std::filesystem::path> build_pdf(
    const std::filesystem::path& save, const std::vector<std::filesystem::path>& files,
    const std::optional<std::filesystem::path>& cover = std::nullopt);

}  // namespace folivex
