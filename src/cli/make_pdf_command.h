#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "pdf/document_writer.h"
#include "recognition/recognition_job.h"

namespace folivex {

// folivex --make-pdf FOLDER [--ocr jpn|jpn_vert|eng] [--cover FILE] [--output FILE]
// [--title TEXT]
struct MakePdfOptions {
  std::filesystem::path folder;
  std::optional<std::string> language;
  std::optional<std::filesystem::path> cover;
  std::optional<std::filesystem::path> output;
  // The document's title; empty for none.
  std::string title;
};

inline constexpr const char* MAKE_PDF_USAGE =
    "使い方: folivex --make-pdf FOLDER [--ocr jpn|jpn_vert|eng] [--cover FILE] [--output FILE] "
    "[--title TEXT]";

// The options after "--make-pdf"; throws InvalidValueError naming the fault.
MakePdfOptions parse_make_pdf_arguments(const std::vector<std::string>& arguments);

// Builds the PDF of a kept capture folder, with the recognised text when asked, and beside it
// the text file. Progress and the pages without text go to `log`.
class MakePdfCommand {
 public:
  // `worker`: how to start a recognition worker for a language (asked only when recognition is
  // on); `workers`: how many pages are recognised at once; `wall_clock` dates the PDF.
  MakePdfCommand(DocumentWriter& writer,
                 std::function<WorkerCommand(const std::string& language)> worker, int workers,
                 std::ostream& log, const WallClock& wall_clock = system_wall_clock());

  // What was published.
  struct Made {
    std::filesystem::path pdf;
    // Recognition was asked for and not one page could be read (every worker failed, say).
    bool without_text = false;
    // Why the text file could not follow the PDF; the PDF stands.
    std::optional<std::string> text_failure;
  };

  // Everything that can fail before the book's text is recognised (the pages, the cover, the
  // output's folder, the language data) is checked first. Throws Error.
  Made run(const MakePdfOptions& options);

 private:
  DocumentWriter& _writer;
  std::function<WorkerCommand(const std::string& language)> _worker;
  int _workers;
  std::ostream& _log;
  const WallClock& _wall_clock;
};

// The whole command: `arguments` are those after "--make-pdf", `program_folder` the folder of
// the running program. Gives the exit status; messages go to `log`.
int make_pdf_main(const std::vector<std::string>& arguments,
                  const std::filesystem::path& program_folder, std::ostream& log);

}  // namespace folivex
