#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "core/document_writer.h"

namespace folivex {

// Writes one page per image (cover first) into a PDF and publishes it with one rename. A page
// is as large as its image was on the screen: pixels / screen_dpi inches. An 8-bit grey or RGB
// non-interlaced PNG goes in as it is (its compressed data is copied); any other image is
// decoded and re-encoded losslessly as RGB. Every input is read and checked completely before
// anything is created on disk (a copied PNG by its chunk CRCs and layout, not by inflating
// it), and read once more while the PDF is written, so memory does not grow with the pages.
class PdfWriter : public DocumentWriter {
 public:
  std::optional<std::filesystem::path> write(
      const std::filesystem::path& destination, const std::vector<std::filesystem::path>& files,
      const std::optional<std::filesystem::path>& cover = std::nullopt,
      const CancelSignal* cancel = nullptr, double screen_dpi = DEFAULT_SCREEN_DPI) override;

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
