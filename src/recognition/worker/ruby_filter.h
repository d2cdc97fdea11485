#pragma once

#include "recognition/worker/leptonica_pix.h"

namespace folivex {

// Readings (ruby, furigana) printed beside Japanese text, which the engine otherwise reads into
// the lines they stand over or as lines of their own. Only the image handed to the engine
// loses them; the page itself is never changed.
//
// A reading is a run of glyphs much smaller than the page's characters in the narrow band
// right above a horizontal line, or right of a vertical column. Small print elsewhere (notes,
// page numbers) and small glyphs inside a line (ゃ, 。) are kept.
//
// `page`: the page as read; `vertical`: columns rather than lines. Gives a copy of the page with
// the readings painted white, or nullptr when it has none.
PixPtr without_ruby(Pix* page, bool vertical);

}  // namespace folivex
