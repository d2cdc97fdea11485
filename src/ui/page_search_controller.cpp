#include "ui/page_search_controller.h"

#include <QTimer>

#include <chrono>
#include <utility>

#include "ui/failure_log.h"

namespace folivex {

PageSearchController::PageSearchController(std::shared_ptr<PageSearcher> searcher,
                                           DesktopFactory make_desktop,
                                           std::shared_ptr<Dialogs> dialogs,
                                           QPointer<QWidget> parent)
    : _searcher(std::move(searcher)),
      _make_desktop(std::move(make_desktop)),
      _dialogs(std::move(dialogs)),
      _parent(std::move(parent)) {}

PageSearchController::~PageSearchController() {
  cancel();
  if (_worker.joinable()) _worker.join();
}

bool PageSearchController::start(const CaptureRequest& request, Found found) {
  if (running()) return false;
  try {
    if (!_searcher) {
      _desktop = _make_desktop();
      _searcher = std::make_shared<PageFinder>(*_desktop);
    }
  } catch (const std::exception& failure) {
    log_failure("ページ検出開始失敗", failure);
    _dialogs->error(_parent, "エラー", failure.what());
    return false;
  }
  _found = std::move(found);
  _cancel = std::make_shared<CancelSignal>();
  // The worker shares only the searcher, which outlives it here, and the signal.
  std::packaged_task<PageSearch()> search([searcher = _searcher, request, cancel = _cancel] {
    return searcher->find(request, *cancel);
  });
  _result = search.get_future();
  _worker = std::thread(std::move(search));
  QTimer::singleShot(POLL_MS, this, [this] { _poll(); });
  return true;
}

void PageSearchController::cancel() {
  if (_cancel) _cancel->set();
}

void PageSearchController::_poll() {
  if (_result.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    _finish();
  } else {
    QTimer::singleShot(POLL_MS, this, [this] { _poll(); });
  }
}

void PageSearchController::_finish() {
  _worker.join();
  std::optional<Rect> page;
  try {
    const PageSearch search = _result.get();
    page = search.page;
    if (!search.cancelled && !search.notes.empty() && _parent) {
      std::string text;
      for (const std::string& note : search.notes) text += (text.empty() ? "" : "\n") + note;
      _dialogs->information(_parent, PAGE_SEARCH_TITLE, text);
    }
  } catch (const std::exception& failure) {
    log_failure("ページ検出失敗", failure);
    if (!_cancel->is_set() && _parent) _dialogs->error(_parent, "エラー", failure.what());
  } catch (...) {
    log_failure("ページ検出失敗");
    if (!_cancel->is_set() && _parent) {
      _dialogs->error(_parent, "エラー", "不明なエラーで中断しました");
    }
  }
  std::exchange(_found, nullptr)(page);
}

}  // namespace folivex
