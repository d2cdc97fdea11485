#pragma once

#include <string>
#include <vector>

#include "recognition/page_text.h"

namespace folivex {

// The recognised text of a page as invisible PDF text (render mode 3) over the page image, for
// search, selection and copying. Every glyph is one shapeless glyph stretched over its place on
// the image; what readers copy comes from the font's ToUnicode map. Horizontal lines use the
// font resource /FH, vertical columns /FV (vertical writing mode), so that readers select and
// extract a column top to bottom and columns right to left. Words are joined by a space glyph
// except between two CJK characters, and every piece of a line ends where the next begins, so
// that readers insert no spaces of their own.

// The page's text operators in page space (points, origin at the bottom left), to be drawn
// after the image; empty when the page has no words. The image covers the whole page.
std::string text_layer_content(const PageText& text, double page_width_pt, double page_height_pt);

// The font objects that every page's /FH and /FV resources refer to, written once per PDF as
// objects first_object_number, first_object_number + 1, …: the first is /FH, the second /FV.
// Each body is what goes between "N 0 obj\n" and "\nendobj\n".
std::vector<std::string> text_layer_font_objects(int first_object_number);

// Exposed for tests: the embedded TrueType font, two empty glyphs 1000 units wide.
std::string glyphless_true_type_font();

}  // namespace folivex
