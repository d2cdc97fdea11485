#include "run/page_finder.h"

#include <cmath>
#include <utility>

#include "core/errors.h"
#include "core/number_parser.h"
#include "run/page_fit.h"
#include "run/turn_watch.h"

namespace folivex {
namespace {

PageSearch cancelled() {
  return PageSearch{.cancelled = true};
}

// The longest wait for a turn's change: the interval, as a run that waits for the page takes
// it; TurnWatch's floor when the field holds no number, which 開始 would refuse.
double change_timeout(const std::string& interval) {
  try {
    const double seconds = parse_real(interval);
    return std::isfinite(seconds) ? seconds : 0.0;
  } catch (const InvalidValueError&) {
    return 0.0;
  }
}

Settings turned_back(Settings settings) {
  settings.key = settings.key == KEY_LEFT ? KEY_RIGHT : KEY_LEFT;
  return settings;
}

Rect moved(const Rect& rect, const Rect& by) {
  return Rect{rect.left + by.left, rect.top + by.top, rect.right + by.left, rect.bottom + by.top};
}

}  // namespace

PageFinder::PageFinder(Desktop& desktop, double settle_seconds, Clock& clock)
    : _desktop(desktop), _settle_seconds(settle_seconds), _clock(clock) {}

PageSearch PageFinder::find(const CaptureRequest& request, CancelSignal& cancel) {
  if (request.hwnd == 0) throw InvalidValueError("ウィンドウ未選択");
  if (request.settings.input_method == METHOD_CLICK) request.settings.page_click_position();
  const CancelWatch watch = _desktop.watch_cancel([&cancel] { cancel.set(); });
  try {
    PageSearch search = _find(request, cancel);
    _desktop.unwatch_cancel(watch);
    return search;
  } catch (...) {
    _desktop.unwatch_cancel(watch);
    throw;
  }
}

PageSearch PageFinder::_find(const CaptureRequest& request, CancelSignal& cancel) {
  const Settings& s = request.settings;
  // As at a run's first turn: a viewer's stages of drawing up to that far apart are waited out.
  TurnWatch turns(_desktop, _clock, cancel, request.hwnd, TurnWatch::FIRST_SETTLE_SECONDS);
  _desktop.activate(request.hwnd);
  if (turns.pause(_settle_seconds)) return cancelled();
  const Rect window = _desktop.window_rect(request.hwnd);
  const double timeout = change_timeout(s.interval);
  // Controls that fade after the window came to the front are waited out where they can be.
  PageChange first = turns.still_page(window, timeout);
  if (first.kind == PageChange::Kind::CANCELLED) return cancelled();
  const Screenshot before = std::move(*first.shot);

  _desktop.turn_page(s, request.hwnd);
  PageChange turned = turns.next_page(window, before, timeout);
  if (turned.kind == PageChange::Kind::CANCELLED) return cancelled();
  if (turned.kind == PageChange::Kind::UNCHANGED)
    return PageSearch{.notes = {NO_PAGE_CHANGE_MESSAGE}};
  const Screenshot after = std::move(*turned.shot);
  const PageFit fit = find_page(before, after);
  if (fit.kind != PageFit::Kind::FOUND) {
    // Not turned back: what changed may well have been no page turn at all.
    return PageSearch{.notes = {fit.kind == PageFit::Kind::TOO_SMALL ? SMALL_PAGE_CHANGE_MESSAGE
                                                                     : NO_PAGE_CHANGE_MESSAGE}};
  }

  PageSearch search{.page = moved(fit.page, window)};
  if (s.input_method != METHOD_KEYBOARD) {
    // A click point turns one way only.
    search.notes.push_back(CLICK_MOVED_ON_MESSAGE);
    return search;
  }
  _desktop.turn_page(turned_back(s), request.hwnd);
  // The overlay that follows shows the screen as it is: the page drawn back, not a stage of it.
  const PageChange back = turns.next_page(window, after, timeout);
  if (back.kind == PageChange::Kind::CANCELLED) return cancelled();
  if (back.kind == PageChange::Kind::UNCHANGED) search.notes.push_back(NOT_TURNED_BACK_MESSAGE);
  return search;
}

}  // namespace folivex
