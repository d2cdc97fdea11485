#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "core/document_writer.h"

namespace folivex {

// Writes one page per image (cover first) into a PDF and publishes it with one rename.
// Each page is 1 pixel = 1 point. An 8-bit RGB non-interlaced PNG goes in as it is (its
// compressed data is copied); any other image is decoded and re-encoded losslessly. Pages
// are read one at a time while the PDF is written, so memory does not grow with the page
// count; every input is checked before anything is created on disk.
class PdfWriter : public DocumentWriter {
 public:
  std::optional<std::filesystem::path> write(
      const std::filesystem::path& destination, const std::vector<std::filesystem::path>& files,
      const std::optional<std::filesystem::path>& cover = std::nullopt,
      const CancelSignal* cancel = nullptr) override;

 protected:
  // Called once the complete PDF is in the temporary file `temp`, before the last cancel
  // test and the rename. A seam for tests; does nothing here.
  virtual void on_written(const std::filesystem::path& temp);
};

// "cap_output.pdf" in `save` from the named files there, with no way to cancel.
std::optional<std::filesystem::path> build_pdf(
    const std::filesystem::path& save, const std::vector<std::filesystem::path>& files,
    const std::optional<std::filesystem::path>& cover = std::nullopt);

}  // namespace folivex
