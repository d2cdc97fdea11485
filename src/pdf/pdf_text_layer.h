#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "recognition/page_text.h"

namespace folivex {

// The recognised text of a page as invisible PDF text (render mode 3) over the page image, for
// search, selection and copying. Every glyph is one box-shaped glyph stretched over its place
// on the image, so that readers that size a character's box from its outline show a selection
// where the text is; what readers copy comes from the font's ToUnicode map. Horizontal lines
// use the font resource /FH, vertical columns fonts of vertical writing mode (/FV30 … /FV100
// and /FU30 … /FU100, by the column's pitch), so that readers select and extract a column top
// to bottom and columns right to left. Words are joined by a space glyph except between two
// CJK characters, and every piece of a line ends where the next begins, so that readers insert
// no spaces of their own.

// The 2-byte codes of characters beyond the BMP, given out per PDF in the order the pages meet
// them: the surrogate codes D800–DFFF, which no BMP character uses, each mapped by the
// ToUnicode map to its character's surrogate pair. A character met once all are given out
// becomes U+FFFD.
class SupplementaryCodes {
 public:
  static constexpr char16_t FIRST = 0xD800;
  static constexpr std::size_t COUNT = 0x800;

  char16_t code_for(char32_t character);
  // The characters in the order of their codes, from FIRST.
  const std::vector<char32_t>& characters() const { return _characters; }

 private:
  std::map<char32_t, char16_t> _codes;
  std::vector<char32_t> _characters;
};

// The page's text operators in page space (points, origin at the bottom left), to be drawn
// after the image; empty when the page has no words. The image covers the whole page.
std::string text_layer_content(const PageText& text, double page_width_pt, double page_height_pt,
                               SupplementaryCodes& codes);

// The page resources' /Font dictionary of a page with text, for the fonts written from
// first_object_number.
std::string text_layer_font_resources(int first_object_number);

// The font objects that every page's font resources refer to, written once per PDF, after its
// pages, as objects first_object_number, first_object_number + 1, …, with the codes the pages
// gave out. Each body is what goes between "N 0 obj\n" and "\nendobj\n".
std::vector<std::string> text_layer_font_objects(int first_object_number,
                                                 const SupplementaryCodes& codes);

// Exposed for tests: the embedded TrueType font, whose glyphs are boxes 1000 units wide.
std::string text_layer_true_type_font();

}  // namespace folivex
