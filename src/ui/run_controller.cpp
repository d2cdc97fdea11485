#include "ui/run_controller.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "core/errors.h"
#include "core/paths.h"
#include "images/image_library.h"
#include "pdf/pdf_builder.h"
#include "run/capture_service.h"
#include "run/recognition_feed.h"
#include "store/run_log.h"
#include "ui/dialogs.h"
#include "ui/failure_log.h"

namespace folivex {

namespace {

constexpr const char* PDF_FILE_NAME = "cap_output.pdf";

}  // namespace

std::string completion_text(const CaptureResult& result) {
  return result.book_ended ? "ページが変わらなくなったため、" + std::to_string(result.pages) +
                                 " ページで終了しました"
                           : "PDF作成完了";
}

CompletionBox completion_box(const CaptureResult& result, bool cover,
                             const std::vector<std::string>& warnings) {
  const std::string text = completion_text(result);
  // The pages left without text are among the service's warnings already. An early end of
  // the book is how a waiting run is meant to end: it is the box's text, no warning.
  std::vector<std::string> listed = warnings;
  std::vector<std::string> summary{path_to_utf8(result.pdf) + " に" + (cover ? "表紙と " : " ") +
                                   std::to_string(result.pages) + " ページを保存しました"};
  // The reader that holds the earlier PDF open would otherwise hide where the new one went.
  if (const std::string name = path_to_utf8(result.pdf.filename());
      !name.empty() && name != PDF_FILE_NAME) {
    summary.push_back(std::string(PDF_FILE_NAME) +
                      " は他のアプリが開いているため置き換えられませんでした。新しいPDFは " + name +
                      " として保存しました");
  }
  if (!listed.empty()) {
    summary.push_back("警告が " + std::to_string(listed.size()) +
                      " 件あります。一覧は詳細にあります");
  }
  return CompletionBox{
      .title = "完了", .text = text, .summary = std::move(summary), .details = std::move(listed)};
}

void end_program_now() {
  log_warning("撮影が終わらないため、終了を待たずにプログラムを終了します");
  std::fflush(stderr);
  // Neither joined nor destroyed: the worker is stuck in a call that does not return, and
  // exit() would wait on it in the destructors.
  std::_Exit(EXIT_FAILURE);
}

RunController::RunController(std::shared_ptr<CaptureRunner> service, DesktopFactory make_desktop,
                             std::shared_ptr<Dialogs> dialogs, QPointer<QWidget> parent,
                             std::shared_ptr<RunWarnings> warnings,
                             std::shared_ptr<RunQuestions> questions, std::filesystem::path run_log,
                             Abandon abandon)
    : _service(std::move(service)),
      _make_desktop(std::move(make_desktop)),
      _dialogs(std::move(dialogs)),
      _parent(std::move(parent)),
      _warnings(std::move(warnings)),
      _questions(std::move(questions)),
      _run_log(std::move(run_log)),
      _abandon(std::move(abandon)) {
  QTimer::singleShot(POLL_MS, this, [this] { _poll_events(); });
}

RunController::~RunController() {
  if (_run) _run->cancel->set();
  _questions->close();
  if (_worker.joinable()) _worker.join();
}

void RunController::_make_service() {
  _desktop = _make_desktop();
  _pdf_writer = std::make_unique<PdfWriter>();
  _recognition = std::make_unique<RecognitionFeed>(
      path_from_utf8(QCoreApplication::applicationDirPath().toStdString()),
      int(std::thread::hardware_concurrency()));
  // The status comes from the run's thread; the queue carries it to this one.
  _service = std::make_shared<CaptureService>(
      *_desktop, *_pdf_writer, 1.0, steady_clock(),
      // Standard error for a console, the run's box and log for everyone else.
      [warnings = _warnings](const std::string& text) {
        log_warning(text);
        warnings->add(text);
      },
      _recognition.get(),
      [this](const std::string& status) {
        _events.post(RunEvent{.kind = RunEvent::Kind::STATUS, .message = status});
      },
      system_wall_clock(),
      [questions = _questions](const std::string& question) { return questions->ask(question); });
}

bool RunController::start(const CaptureRequest& request, const std::function<void()>& accepted) {
  if (_run || _closing) return false;
  try {
    request.validate();
    if (!_service) _make_service();
    // Here rather than on the worker, so that an image module that is missing or cannot start
    // fails this Start, before anything is made. Only a cover needs it: a run without one
    // never loads it.
    if (request.settings.cover_enabled) ensure_image_library();
  } catch (const std::exception& failure) {
    log_failure("撮影開始失敗", failure);
    _dialogs->error(_parent, "エラー", failure.what());
    return false;
  }
  accepted();
  _warnings->take();  // a run that was never reported, such as one of a closing window
  _run = Run{std::make_shared<CancelSignal>(), request.settings.cover_enabled};
  Q_EMIT running_changed(true);
  Q_EMIT progress_changed(0);
  // The previous worker has posted its last event already; it only has to end.
  if (_worker.joinable()) _worker.join();
  _worker_finished = std::make_shared<std::atomic<bool>>(false);
  _worker = std::thread(&RunController::_execute, std::ref(_events), request, _service,
                        _run->cancel, _worker_finished);
  return true;
}

void RunController::_execute(EventQueue& events, CaptureRequest request,
                             std::shared_ptr<CaptureRunner> service,
                             std::shared_ptr<CancelSignal> cancel,
                             std::shared_ptr<std::atomic<bool>> finished) {
  try {
    std::optional<CaptureResult> result = service->run(request, *cancel, [&](double percent) {
      events.post(RunEvent{.kind = RunEvent::Kind::PROGRESS, .percent = percent});
    });
    events.post(RunEvent{.kind = RunEvent::Kind::DONE, .result = std::move(result)});
  } catch (const std::exception& failure) {
    log_failure("撮影処理失敗", failure);
    events.post(RunEvent{.kind = RunEvent::Kind::FAILURE, .message = failure.what()});
  } catch (...) {
    log_failure("撮影処理失敗");
    events.post(RunEvent{.kind = RunEvent::Kind::FAILURE, .message = "不明なエラーで中断しました"});
  }
  finished->store(true);
}

void RunController::cancel() {
  if (_run) _run->cancel->set();
}

void RunController::close(std::function<void()> when_idle) {
  if (!_closing) _closed_for.start();
  _closing = true;
  _when_idle = std::move(when_idle);
  _questions->close();
  cancel();
}

bool RunController::_worker_alive() const {
  return _worker_finished && !_worker_finished->load();
}

void RunController::_poll_events() {
  // The worker waits for the answer; its events wait behind the box.
  if (std::optional<std::string> question = _questions->waiting()) {
    _questions->answer(!_closing && _dialogs->question(_parent, "確認", *question));
  }
  while (std::optional<RunEvent> event = _events.take()) {
    if (event->kind == RunEvent::Kind::PROGRESS) {
      Q_EMIT progress_changed(event->percent);
    } else if (event->kind == RunEvent::Kind::STATUS) {
      Q_EMIT status_changed(QString::fromStdString(event->message));
    } else {
      _finish(*event);
    }
  }
  if (_closing && !_worker_alive()) {
    if (_worker.joinable()) _worker.join();
    if (_when_idle) std::exchange(_when_idle, nullptr)();
    return;
  }
  if (_closing && _abandon && _closed_for.elapsed() >= CLOSE_GRACE_MS) {
    std::exchange(_abandon, nullptr)();
  }
  QTimer::singleShot(POLL_MS, this, [this] { _poll_events(); });
}

void RunController::_finish(const RunEvent& event) {
  const bool cover = _run && _run->cover;
  _run.reset();
  Q_EMIT running_changed(false);
  Q_EMIT progress_changed(0);
  Q_EMIT status_changed(QString());
  std::vector<std::string> warnings = _warnings->take();
  if (event.kind == RunEvent::Kind::DONE && event.result) {
    _show_completion(*event.result, cover, std::move(warnings));
    return;
  }
  const std::string text =
      event.kind == RunEvent::Kind::FAILURE ? event.message : "処理を中断しました";
  warnings.insert(warnings.begin(), text);
  _log(warnings);
  if (_closing) return;
  if (event.kind == RunEvent::Kind::FAILURE) {
    _dialogs->error(_parent, "エラー", event.message);
  } else {
    _dialogs->information(_parent, "中断", text);
  }
}

void RunController::_show_completion(const CaptureResult& result, bool cover,
                                     std::vector<std::string> warnings) {
  const CompletionBox box = completion_box(result, cover, warnings);
  // A run that ended early is worth a line next to the warnings of its pages.
  if (result.book_ended) log_warning(box.text);
  std::vector<std::string> lines{box.text};
  lines.insert(lines.end(), box.summary.begin(), box.summary.end());
  lines.insert(lines.end(), box.details.begin(), box.details.end());
  _log(lines);
  if (_closing) return;
  const CompletionChoice choice = _dialogs->completion(_parent, box);
  if (choice == CompletionChoice::OK) return;
  const std::filesystem::path opened =
      choice == CompletionChoice::OPEN_PDF ? result.pdf : result.pdf.parent_path();
  if (!_dialogs->open_path(path_to_utf8(opened))) {
    _dialogs->error(_parent, "エラー", "開けません: " + path_to_utf8(opened));
  }
}

void RunController::_log(const std::vector<std::string>& lines) const {
  if (_run_log.empty()) return;
  try {
    RunLog(_run_log).add(QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString(),
                         lines);
  } catch (const Error& failure) {
    log_warning(failure.what());
  }
}

}  // namespace folivex
