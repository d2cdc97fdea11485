#include "run/capture_service.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/number_parser.h"
#include "core/paths.h"
#include "images/image_library.h"
#include "pdf/page_png.h"
#include "pdf/pdf_builder.h"
#include "recognition/book_text.h"
#include "run/capture_folder.h"
#include "run/shot_saver.h"
#include "run/turn_watch.h"

namespace folivex {
namespace {

constexpr const char* BLANK_FIRST_PAGE_CAUSES =
    "（画面の撮影を許可していないウィンドウか、撮影範囲がページから外れていないか確かめてください"
    "）";

namespace fs = std::filesystem;

constexpr const char* UNMOVED_QUESTION_START = "表示中のページは前回最後に撮影したページ (";
constexpr const char* UNMOVED_QUESTION_END =
    ") と同じです。本のページが進んでいない可能性があります。このまま撮影を続けますか？";

// Reported densities outside this range come from screens that misreport their size.
constexpr double MIN_SCREEN_DPI = 30.0;
constexpr double MAX_SCREEN_DPI = 1200.0;

double page_dpi(std::optional<double> reported) {
  if (reported && *reported >= MIN_SCREEN_DPI && *reported <= MAX_SCREEN_DPI) return *reported;
  return DEFAULT_SCREEN_DPI;
}

// The pages of a shot `width` pixels wide, in page order.
std::vector<ColumnRange> page_columns(int width, const Settings& s) {
  if (!s.split) return {ColumnRange{0, width}};
  const auto halves = CaptureService::split_columns(width, s.split_order);
  return {halves.begin(), halves.end()};
}

// The page files of one shot `width` pixels wide: the next names, as far as `count` reaches,
// which are appended to `pages`.
std::vector<PageFile> next_page_files(int width, const Settings& s, std::size_t count,
                                      const fs::path& folder, std::vector<fs::path>& pages) {
  std::vector<PageFile> files;
  for (const ColumnRange& columns : page_columns(width, s)) {
    if (pages.size() == count) break;
    pages.push_back(folder / page_file_name(pages.size() + 1));
    files.push_back({columns, pages.back()});
  }
  return files;
}

// Ends a run's recognition however the run ends.
class RecognitionEnd {
 public:
  explicit RecognitionEnd(RunRecognition* recognition) : _recognition(recognition) {}
  RecognitionEnd(const RecognitionEnd&) = delete;
  RecognitionEnd& operator=(const RecognitionEnd&) = delete;
  ~RecognitionEnd() {
    if (_recognition) _recognition->end();
  }

 private:
  RunRecognition* _recognition;
};

// Split spreads give their order outright; otherwise a book turned with the Left key reads right
// to left, as vertical Japanese does. A click says nothing of the direction.
bool reads_right_to_left(const Settings& s) {
  if (s.split) return s.split_order == SPLIT_RIGHT_TO_LEFT;
  return s.input_method == METHOD_KEYBOARD && s.key == KEY_LEFT;
}

}  // namespace

CaptureService::CaptureService(Desktop& desktop, DocumentWriter& pdf_writer, double settle_seconds,
                               Clock& clock, Warn warn, RunRecognition* recognition, Status status,
                               const WallClock& wall_clock, Ask ask)
    : _desktop(desktop),
      _pdf_writer(pdf_writer),
      _settle_seconds(settle_seconds),
      _clock(clock),
      _warn(std::move(warn)),
      _recognition(recognition),
      _status(std::move(status)),
      _wall_clock(wall_clock),
      _ask(std::move(ask)) {}

std::optional<CaptureResult> CaptureService::run(const CaptureRequest& request,
                                                 CancelSignal& cancel, const Progress& progress) {
  request.validate();
  const Settings& s = request.settings;
  // The cover is made as wide as the pages, so it takes their scale too.
  const double screen_dpi = page_dpi(_desktop.screen_dpi(*s.coords));
  // A cover that cannot be used fails now, not after the whole book.
  if (s.cover_enabled) check_cover(path_from_utf8(s.cover_path), s.page_width(), screen_dpi);
  // Before anything is made: a run with nothing to continue writes nothing.
  std::optional<ContinuedFolder> continued;
  if (s.continue_run) {
    continued =
        folder_to_continue(path_from_utf8(s.save_dir), path_from_utf8(request.continue_folder));
    // A damaged kept page fails now, not after the new pages and their recognition.
    check_document_inputs(continued->pages, screen_dpi);
  }
  create_folder(path_from_utf8(s.save_dir), "保存先フォルダを作成できません");
  const CancelWatch watch = _desktop.watch_cancel([&cancel] {
    // Only the run's own signal is touched; the hook's thread does nothing else.
    cancel.set();
  });
  std::vector<std::string> warnings;
  const auto tell = [&] {
    if (_warn) {
      for (const std::string& warning : warnings) _warn(warning);
    }
  };
  std::optional<CaptureResult> result;
  try {
    result = _run_watched(request, screen_dpi, std::move(continued), cancel, progress, warnings);
  } catch (...) {
    _desktop.unwatch_cancel(watch);
    tell();
    throw;
  }
  _desktop.unwatch_cancel(watch);
  tell();
  return result;
}

std::optional<CaptureResult> CaptureService::_run_watched(
    const CaptureRequest& request, double screen_dpi, std::optional<ContinuedFolder> continued,
    CancelSignal& cancel, const Progress& progress, std::vector<std::string>& warnings) {
  const Settings& s = request.settings;
  const fs::path output = path_from_utf8(s.save_dir);
  RunRecognition* recognition = _begin_recognition(s.recognition_language);
  const RecognitionEnd recognition_end(recognition);

  // The title the book has when the run starts; a reader may show another once pages turn.
  const std::string title = _desktop.window_title(request.hwnd);
  TurnWatch turns(_desktop, _clock, cancel, request.hwnd, TurnWatch::FIRST_SETTLE_SECONDS);
  _desktop.activate(request.hwnd);
  if (turns.pause(_settle_seconds)) return std::nullopt;
  if (continued && !continued->pages.empty() &&
      !_moved_on(request, continued->pages.back(), turns)) {
    return std::nullopt;
  }

  const fs::path capture_folder = continued ? continued->folder : create_capture_folder(output);
  // The kept pages come first; the new ones are numbered after them.
  std::vector<fs::path> pages = continued ? std::move(continued->pages) : std::vector<fs::path>{};
  const auto added = static_cast<std::size_t>(parse_integer(s.count));
  const std::size_t count = pages.size() + added;
  const double interval = parse_real(s.interval);
  const std::size_t shots = s.split ? (added + 1) / 2 : added;

  // A shot's pages are written while the page turns and the next one is awaited; the run
  // catches up with the writing before it reports progress or gives up. Each page is
  // recognised as soon as it is written.
  ShotSaver::PageSaved recognise;
  if (recognition) {
    recognise = [recognition, screen_dpi](const fs::path& page) {
      recognition->page_saved(page, screen_dpi);
    };
  }
  // Kept pages are recognised again, as if this run had taken them.
  if (recognise) std::for_each(pages.begin(), pages.end(), recognise);
  ShotSaver saver(screen_dpi, std::move(recognise));
  const auto shot_saved = [&](std::size_t index) {
    saver.finish();
    progress(static_cast<double>(index + 1) / static_cast<double>(shots) * 100.0);
  };
  std::shared_ptr<const Screenshot> previous;  // the shot before, for repeats
  std::optional<Screenshot> waited;            // waiting for changes: the next shot, already taken
  bool unsettled = false;
  bool book_ended = false;
  if (s.wait_for_change) {
    // Controls that hide themselves or a window still being restored would otherwise make the
    // first page, and the reference for the first turn, a passing picture.
    PageChange first = turns.still_page(*s.coords, interval);
    if (first.kind == PageChange::Kind::CANCELLED) return std::nullopt;
    unsettled = first.kind == PageChange::Kind::UNSETTLED;
    waited = std::move(first.shot);
  }
  for (std::size_t index = 0; index < shots; ++index) {
    if (cancel.is_set()) return std::nullopt;
    const auto shot =
        std::make_shared<const Screenshot>(waited ? std::move(*waited) : turns.shoot(*s.coords));
    waited.reset();
    const std::size_t first_page = pages.size();
    const std::vector<PageFile> files =
        next_page_files(shot->width, s, count, capture_folder, pages);
    saver.start(shot, files);
    const bool repeated = previous && same_picture(*shot, *previous);
    previous = shot;
    for (std::size_t page = first_page; page < pages.size(); ++page) {
      const std::string name = page_file_name(page + 1);
      if (repeated) warnings.push_back(name + " は前のページと同じです");
      if (blank_picture(*shot, files[page - first_page].columns)) {
        // A blank first page is seldom the book's: most often the window forbids capture, or
        // the rectangle misses the page.
        warnings.push_back(page == 0 ? name + " は白紙です" + BLANK_FIRST_PAGE_CAUSES
                                     : name + " は白紙です");
      }
      if (unsettled) warnings.push_back(name + " は画面の変化が止まらないまま撮影しました");
    }
    if (index + 1 == shots || cancel.is_set()) {
      shot_saved(index);
      if (cancel.is_set()) return std::nullopt;
      break;
    }
    double turned_at = 0;
    PageChange change;
    try {
      _desktop.turn_page(s, request.hwnd);
      turned_at = _clock.now();
      if (s.wait_for_change) change = turns.next_page(*s.coords, *shot, interval);
    } catch (...) {
      saver.finish();  // a failed save came first
      throw;
    }
    shot_saved(index);
    if (cancel.is_set()) return std::nullopt;
    if (!s.wait_for_change) {
      // The interval counts from the turn, the writing included.
      if (turns.pause(std::max(0.0, interval - (_clock.now() - turned_at)))) return std::nullopt;
      continue;
    }
    if (change.kind == PageChange::Kind::CANCELLED) return std::nullopt;
    if (change.kind == PageChange::Kind::UNCHANGED) {
      book_ended = true;
      progress(100.0);
      break;
    }
    unsettled = change.kind == PageChange::Kind::UNSETTLED;
    waited = std::move(change.shot);
  }

  if (recognition) recognition->pages_taken();

  std::optional<fs::path> cover;
  if (s.cover_enabled) cover = prepare_cover(s, capture_folder);
  if (cancel.is_set()) return std::nullopt;
  CaptureResult result{.pages = pages.size(), .book_ended = book_ended};
  // The text of each page taken.
  std::vector<std::optional<PageText>> texts;
  if (recognition) {
    if (!_finish_recognition(*recognition, cancel, progress)) return std::nullopt;
    for (const fs::path& page : pages) {
      RecognitionOutcome outcome = recognition->outcome(page);
      if (!outcome.text) {
        const std::string name = path_to_utf8(page.filename());
        warnings.push_back(name + " の文字を認識できませんでした: " + outcome.failure);
        result.unrecognised.push_back(name + ": " + outcome.failure);
      }
      texts.push_back(std::move(outcome.text));
    }
  }
  // The PDF's pages: the cover, which has no text, then the pages taken.
  const std::size_t first_page = cover ? 1 : 0;
  const PageTextSource text = [&texts, first_page](std::size_t page) {
    return page >= first_page && page - first_page < texts.size() ? texts[page - first_page]
                                                                  : std::nullopt;
  };
  const DocumentInfo info{
      .title = title, .right_to_left = reads_right_to_left(s), .created = _wall_clock.now()};
  const fs::path destination = output / "cap_output.pdf";
  BookTextFile text_file(destination, recognition ? std::optional(texts) : std::nullopt);
  std::optional<fs::path> pdf = _pdf_writer.write(destination, pages, cover, &cancel, screen_dpi,
                                                  recognition ? text : nullptr, info);
  if (!pdf) return std::nullopt;
  // The PDF is the run's work; a text file that cannot follow it is worth a warning only.
  if (std::optional<std::string> failure = text_file.publish(*pdf)) warnings.push_back(*failure);
  result.pdf = std::move(*pdf);
  return result;
}

bool CaptureService::_moved_on(const CaptureRequest& request, const fs::path& last_page,
                               TurnWatch& turns) {
  const Settings& s = request.settings;
  const Screenshot shot = turns.shoot(*s.coords);
  // Either half of a spread: the last shot may have given its first page alone.
  const std::vector<ColumnRange> columns = page_columns(shot.width, s);
  if (std::none_of(columns.begin(), columns.end(), [&](const ColumnRange& page) {
        return page_png_shows(last_page, shot, page);
      })) {
    return true;
  }
  const std::string question =
      UNMOVED_QUESTION_START + path_to_utf8(last_page.filename()) + UNMOVED_QUESTION_END;
  if (!_ask || !_ask(question)) return false;
  // The question took the window's place in front.
  _desktop.activate(request.hwnd);
  return !turns.pause(_settle_seconds);
}

RunRecognition* CaptureService::_begin_recognition(const std::string& language) {
  if (language.empty()) return nullptr;
  if (!_recognition) throw RunTimeError("この環境では文字認識を使えません");
  _recognition->begin(language);
  return _recognition;
}

bool CaptureService::_finish_recognition(RunRecognition& recognition, const CancelSignal& cancel,
                                         const Progress& progress) {
  return recognition.finish(cancel, [&](std::size_t done, std::size_t total) {
    progress(total == 0 ? 100.0 : static_cast<double>(done) / static_cast<double>(total) * 100.0);
    if (_status) _status("文字認識 " + std::to_string(done) + "/" + std::to_string(total));
  });
}

std::array<ColumnRange, 2> CaptureService::split_columns(int width, const std::string& order) {
  const ColumnRange left{0, width / 2};
  const ColumnRange right{width / 2, width - width / 2};
  if (order == SPLIT_RIGHT_TO_LEFT) return {right, left};
  return {left, right};
}

}  // namespace folivex
