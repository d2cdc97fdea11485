#pragma once

#include <vips/vips8>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/cancel_signal.h"
#include "core/capture_runner.h"
#include "core/desktop.h"
#include "core/document_writer.h"
#include "core/models.h"

namespace folivex {

// One capture run: screenshots of the target window's page, page files, cover and PDF.
// Holds no state between runs; the collaborators must outlive the service.
class CaptureService : public CaptureRunner {
 public:
  // `settle_seconds` is the pause after activating the window; tests shorten it.
  CaptureService(Desktop& desktop, DocumentWriter& pdf_writer, double settle_seconds = 1.0);

  // The published PDF's path, or nothing when cancelled. Every failure passes out.
  std::optional<std::filesystem::path> run(const CaptureRequest& request, CancelSignal& cancel,
                                           const Progress& progress) override;

  // The two halves of a spread in page order: right then left for "右→左", else left then
  // right. The right half is the wider one when the width is odd.
  static std::array<vips::VImage, 2> split_image(const vips::VImage& img, const std::string& order);

  // Writes "cover.png" into `temp`: the cover scaled to the page width and centred on black
  // as tall as the capture rectangle. Gives its path.
  static std::filesystem::path prepare_cover(const Settings& settings,
                                             const std::filesystem::path& temp);

 private:
  std::optional<std::filesystem::path> _run_watched(const CaptureRequest& request,
                                                    CancelSignal& cancel, const Progress& progress);

  Desktop& _desktop;
  DocumentWriter& _pdf_writer;
  double _settle_seconds;
};

}  // namespace folivex
