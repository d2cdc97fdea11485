#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/cancel_signal.h"
#include "core/clock.h"
#include "core/desktop.h"
#include "core/models.h"

namespace folivex {

inline constexpr const char* NO_PAGE_CHANGE_MESSAGE = "ページの変化が見つかりませんでした";
inline constexpr const char* SMALL_PAGE_CHANGE_MESSAGE =
    "変化した部分が小さすぎるため、ページを見つけられませんでした";
inline constexpr const char* CLICK_MOVED_ON_MESSAGE =
    "クリックでページをめくったため、本は1ページ先に進んでいます";
inline constexpr const char* NOT_TURNED_BACK_MESSAGE = "元のページに戻せませんでした";

// What a search for the page found.
struct PageSearch {
  // In screen pixels; nothing when no page was found or the search was cancelled.
  std::optional<Rect> page;
  // Lines for the user: why no page was found, where the book stands after the search.
  std::vector<std::string> notes;
  bool cancelled = false;

  bool operator==(const PageSearch&) const = default;
};

// Finds the page in the target window; the main window's view of PageFinder.
class PageSearcher {
 public:
  virtual ~PageSearcher() = default;
  // Every failure passes out.
  virtual PageSearch find(const CaptureRequest& request, CancelSignal& cancel) = 0;
};

// Finds the page by turning it: brings the window to the front, captures it once it holds
// still, turns the page as a run does, waits for the new page as a run that waits for the page
// does, and takes the page from what changed (find_page). A page turned with a key is turned
// back with the other arrow key; one turned with a click stays turned, and the notes say so.
// Esc cancels the search.
class PageFinder : public PageSearcher {
 public:
  // `settle_seconds` is the pause after activating the window, as a run makes it.
  explicit PageFinder(Desktop& desktop, double settle_seconds = 1.0, Clock& clock = steady_clock());

  // Throws InvalidValueError before touching the window when it has none, or when a click
  // turns the page and no click point is chosen.
  PageSearch find(const CaptureRequest& request, CancelSignal& cancel) override;

 private:
  PageSearch _find(const CaptureRequest& request, CancelSignal& cancel);

  Desktop& _desktop;
  double _settle_seconds;
  Clock& _clock;
};

}  // namespace folivex
