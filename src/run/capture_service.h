#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/cancel_signal.h"
#include "core/clock.h"
#include "core/desktop.h"
#include "core/models.h"
#include "pdf/document_writer.h"
#include "pdf/page_png.h"
#include "run/capture_folder.h"
#include "run/capture_runner.h"
#include "run/run_recognition.h"
#include "run/turn_watch.h"

namespace folivex {

// One capture run: screenshots of the target window's page, page files, cover and PDF.
// Holds no state between runs; the collaborators must outlive the service.
class CaptureService : public CaptureRunner {
 public:
  // Takes one line of text worth a user's attention that does not stop the run.
  using Warn = std::function<void(const std::string& text)>;
  // Takes what the run is doing after its last page, such as "文字認識 12/300".
  using Status = std::function<void(const std::string& text)>;
  // Asks the user a yes-or-no question on the thread of `run`; true for yes. Gives false when
  // the user cannot answer, such as when the window is closing.
  using Ask = std::function<bool(const std::string& question)>;

  // `settle_seconds` is the pause after activating the window, one of the run's waits on
  // `clock` (a closed window ends it); tests shorten it. `warn` hears of pages that repeat the
  // one before them, of blank pages, of pages that never held still and of pages whose text could
  // not be recognised; it is called on the thread of `run`, after the run's last desktop operation.
  // `recognition` recognises the pages' text for runs that ask for it; `status` hears of its
  // progress, on the thread of `run`. `wall_clock` dates the PDF. `ask` is asked whether to go
  // on when a continued run finds the viewer still showing the last page kept; without it such
  // a run ends.
  CaptureService(Desktop& desktop, DocumentWriter& pdf_writer, double settle_seconds = 1.0,
                 Clock& clock = steady_clock(), Warn warn = {},
                 RunRecognition* recognition = nullptr, Status status = {},
                 const WallClock& wall_clock = system_wall_clock(), Ask ask = {});

  // What was published, or nothing when cancelled. Every failure passes out.
  std::optional<CaptureResult> run(const CaptureRequest& request, CancelSignal& cancel,
                                   const Progress& progress) override;

  // The two halves of a spread in page order, as columns of a shot `width` pixels wide: right
  // then left for "右→左", else left then right. The right half is the wider one when the
  // width is odd.
  static std::array<ColumnRange, 2> split_columns(int width, const std::string& order);

 private:
  std::optional<CaptureResult> _run_watched(const CaptureRequest& request, double screen_dpi,
                                            std::optional<ContinuedFolder> continued,
                                            CancelSignal& cancel, const Progress& progress,
                                            std::vector<std::string>& warnings);
  // Whether the viewer shows another page than `last_page`, the last of a continued run, or
  // the user chooses to go on although it does not; false also when cancelled.
  bool _moved_on(const CaptureRequest& request, const std::filesystem::path& last_page,
                 TurnWatch& turns);
  // The run's recognition, started, when `language` asks for one; throws when it cannot start.
  RunRecognition* _begin_recognition(const std::string& language);
  // Waits for the pages' text, showing how much is left; false when cancelled.
  bool _finish_recognition(RunRecognition& recognition, const CancelSignal& cancel,
                           const Progress& progress);

  Desktop& _desktop;
  DocumentWriter& _pdf_writer;
  double _settle_seconds;
  Clock& _clock;
  Warn _warn;
  RunRecognition* _recognition;
  Status _status;
  const WallClock& _wall_clock;
  Ask _ask;
};

}  // namespace folivex
