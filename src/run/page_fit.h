#pragma once

#include "core/models.h"
#include "core/screenshot.h"

namespace folivex {

// Where a page lies in two pictures of a viewer's window, one taken before a page turn and one
// after it.
struct PageFit {
  enum class Kind {
    FOUND,      // `page` holds the page (both pages of a two-page view)
    UNCHANGED,  // the pictures are the same (or of different sizes)
    TOO_SMALL,  // what changed is no larger than a caret or a page number
  };
  Kind kind = Kind::UNCHANGED;
  Rect page;  // in the pictures' pixels

  bool operator==(const PageFit&) const = default;
};

// The page is what a turn changes: the largest block of change, grown over the page's own
// background (text on a uniform colour) as far as it reaches in both pictures, so that its
// margins are included but nothing that lies beyond its edge. Smaller changes elsewhere (a page
// number or a progress bar outside the page, a scroll bar, a toolbar fading) are left out; a
// second block beside the first, of about its height, is the other page of a spread and is
// taken too.
PageFit find_page(const Screenshot& before, const Screenshot& after);

}  // namespace folivex
