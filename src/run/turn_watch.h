#pragma once

#include <cstdint>
#include <optional>

#include "core/cancel_signal.h"
#include "core/clock.h"
#include "core/desktop.h"
#include "core/models.h"
#include "core/screenshot.h"
#include "pdf/page_png.h"

namespace folivex {

// What the rectangle did after a page turn.
struct PageChange {
  enum class Kind {
    SETTLED,    // changed, then held still: `shot` is the new page
    UNSETTLED,  // changed but never held still in time: `shot` is the latest picture
    UNCHANGED,  // never changed: the book has ended or the turn did not reach the viewer
    CANCELLED,
  };
  Kind kind = Kind::UNCHANGED;
  std::optional<Screenshot> shot;
};

// One colour over `columns` of the picture, allowing for a few stray pixels (a speck, a
// cursor): what a viewer shows while it clears the page to lay out the next, or a blank page.
bool blank_picture(const Screenshot& shot, ColumnRange columns);
inline bool blank_picture(const Screenshot& shot) {
  return blank_picture(shot, ColumnRange{0, shot.width});
}

// Whether the two pictures, of one size, differ only within an area no larger than a text
// caret or a pointer: at most 1/16 of the width and 1/8 of the height. Identical pictures
// have no such change.
bool caret_sized_change(const Screenshot& a, const Screenshot& b);

// The waits between a page turn and the next shot. Every wait ends at once on a cancel and
// fails with the desktop's error as soon as the target window is gone; every capture is
// preceded by the desktop's check that the target window is in front, so that nothing that
// happens to lie behind a closed or covered viewer becomes a page.
class TurnWatch {
 public:
  // The pause between the end of one look (capture and comparison) and the next capture, so
  // that a large rectangle that takes long to capture is still not polled back to back.
  static constexpr double POLL_SECONDS = 0.05;
  // How long a changed picture must hold still to count as the drawn page. Measured with the
  // test viewer on a loaded 2-core machine, a turn's animation frames and an 80 ms placeholder
  // stayed up 89 ms at most (132 ms in a sanitizer build); this keeps a margin of 1.5 over
  // that while every page costs 0.1 s less than at 0.3 s.
  static constexpr double SETTLE_SECONDS = 0.2;
  // A viewer that draws a page in stages keeps each one still for as long as it lays out the
  // next: the settle time after a turn is twice the longest such pause seen so far in the run,
  // between SETTLE_SECONDS and this. The cap stays below the half period of a caret blinking
  // at Windows' default 530 ms, so that a page with a caret still settles.
  static constexpr double MAX_SETTLE_SECONDS = 0.4;
  static constexpr double STAGE_PAUSE_FACTOR = 2.0;
  // The settle time of a run's first turn, before any stage of the viewer's drawing has been
  // seen: stages up to this far apart are seen there rather than taken for the page.
  static constexpr double FIRST_SETTLE_SECONDS = MAX_SETTLE_SECONDS;
  // The wait for a first change is never shorter than this, whatever shorter timeout is asked
  // for: a viewer that takes a second to answer a turn would otherwise end the book after one
  // page, while the floor costs time only once, where the book really ends.
  static constexpr double MIN_CHANGE_WAIT_SECONDS = 2.0;
  // How much longer than the wait for a first change a picture that keeps changing is
  // watched before its latest state is taken: a progressive drawing that starts late still
  // ends, a blinking caret costs no more than this per page.
  static constexpr double RESTLESS_SECONDS = 3.0;

  // `first_settle` is the settle time until a turn's drawing has been seen: a run passes
  // FIRST_SETTLE_SECONDS.
  TurnWatch(Desktop& desktop, Clock& clock, const CancelSignal& cancel, WindowHandle target,
            double first_settle = SETTLE_SECONDS);

  // The rectangle as it is now, once the target window is found in front.
  Screenshot shoot(const Rect& area);
  // Waits `seconds`; true when cancelled.
  bool pause(double seconds);
  // Captures `area` until it differs from `previous` and has then stayed the same for the
  // settle time (settle_seconds()); every further change starts the settle time again. A
  // picture identical to `previous` is no change, also after a different one (a bounce, a
  // fading highlight), and so is one that differs from it only in a caret-sized area once the
  // screen has gone back from it to `previous` (a blinking caret). The first change must come
  // within `timeout`, at least MIN_CHANGE_WAIT_SECONDS; a picture that never holds still is
  // given as UNSETTLED RESTLESS_SECONDS after that. A doubtful picture, blank after a page that
  // was not or differing from `previous` only in a caret-sized area, is taken only if it still
  // holds when the wait for the first change is over. The pauses between the stages of the
  // drawing raise the settle time of the later turns.
  PageChange next_page(const Rect& area, const Screenshot& previous, double timeout);
  // The rectangle once it has held still for SETTLE_SECONDS (looking at once), or UNSETTLED
  // when it keeps changing past the limit next_page sets for `timeout`.
  PageChange still_page(const Rect& area, double timeout);
  // How long a page must hold still after the next turn.
  double settle_seconds() const { return _settle; }

 private:
  PageChange _watch(const Rect& area, const Screenshot* previous, double timeout,
                    double first_look);

  Desktop& _desktop;
  Clock& _clock;
  const CancelSignal& _cancel;
  WindowHandle _target;
  double _settle;
  double _longest_stage_pause = 0;  // of the run's turns so far
};

}  // namespace folivex
