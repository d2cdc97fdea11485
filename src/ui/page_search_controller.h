#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/cancel_signal.h"
#include "core/desktop.h"
#include "core/models.h"
#include "run/page_finder.h"
#include "ui/dialogs.h"
#include "ui/run_controller.h"

namespace folivex {

inline constexpr const char* PAGE_SEARCH_TITLE = "ページを自動検出";

// A search for the page (ページを自動検出) on the GUI thread: refuses or starts it, runs it on a
// worker so that the window keeps answering, and shows its failure or its notes as boxes.
class PageSearchController : public QObject {
 public:
  // Runs on the GUI thread once the search has ended: with the page found, or nothing.
  using Found = std::function<void(std::optional<Rect> page)>;

  // `searcher` may be empty: the first search then makes a PageFinder over a desktop from
  // `make_desktop`. Boxes are shown over `parent` while it exists.
  PageSearchController(std::shared_ptr<PageSearcher> searcher, DesktopFactory make_desktop,
                       std::shared_ptr<Dialogs> dialogs, QPointer<QWidget> parent);
  // Cancels a search still going and waits for its worker.
  ~PageSearchController() override;

  // Starts a search of `request`'s window unless one is going or no desktop can be made (shown
  // as an error box, as is the searcher's refusal of the request once the worker has tried).
  // `found` runs once when a started search ends, after its boxes. True when it started.
  bool start(const CaptureRequest& request, Found found);
  // Ends a search early, without a box.
  void cancel();
  bool running() const { return _worker.joinable(); }

 private:
  void _poll();
  void _finish();

  std::shared_ptr<PageSearcher> _searcher;
  DesktopFactory _make_desktop;
  std::unique_ptr<Desktop> _desktop;
  std::shared_ptr<Dialogs> _dialogs;
  QPointer<QWidget> _parent;
  std::shared_ptr<CancelSignal> _cancel;
  std::future<PageSearch> _result;
  std::thread _worker;
  Found _found;
};

}  // namespace folivex
