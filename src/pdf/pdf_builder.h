#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "pdf/document_writer.h"
#include "pdf/pdf_cross_reference.h"

namespace folivex {

// Writes one page per image (cover first) into a PDF and publishes it with one rename. A page
// is as large as its image was on the screen: pixels / screen_dpi inches. An 8-bit grey or RGB
// non-interlaced PNG goes in as it is (its compressed data is copied); any other image is
// decoded and re-encoded losslessly as RGB. Each input is read once, just before its page is
// written, and checked completely (a copied PNG by its chunk CRCs and layout, not by inflating
// it), so memory does not grow with the pages. A damaged input, like any failure, removes the
// temporary file: the destination is only ever replaced by a complete PDF.
class PdfWriter : public DocumentWriter {
 public:
  // `largest_offset`: where the last object may start at most; past it the PDF is refused.
  explicit PdfWriter(std::uint64_t largest_offset = CrossReference::LARGEST_OFFSET);

  std::optional<std::filesystem::path> write(
      const std::filesystem::path& destination, const std::vector<std::filesystem::path>& files,
      const std::optional<std::filesystem::path>& cover = std::nullopt,
      const CancelSignal* cancel = nullptr, double screen_dpi = DEFAULT_SCREEN_DPI,
      const PageTextSource& text = {}, const DocumentInfo& info = {}) override;

 protected:
  // Called once the complete PDF is in the temporary file `temp`, before the last cancel
  // test and the rename. A seam for tests; does nothing here.
  virtual void on_written(const std::filesystem::path& temp);

 private:
  std::uint64_t _largest_offset;
};

// The checks that PdfWriter::write makes of each input before its data goes in (the layout,
// size and compressed data's start of a PNG to be copied; the decoding of any other image), of
// all `files` at once: for callers with hours of work before the PDF. Throws FileSystemError
// naming the file.
void check_document_inputs(const std::vector<std::filesystem::path>& files, double screen_dpi);

// "cap_output.pdf" in `save` from the named files there, with no way to cancel.
std::optional<std::filesystem::path> build_pdf(
    const std::filesystem::path& save, const std::vector<std::filesystem::path>& files,
    const std::optional<std::filesystem::path>& cover = std::nullopt);

}  // namespace folivex
