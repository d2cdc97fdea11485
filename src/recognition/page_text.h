#pragma once

#include <string>
#include <vector>

namespace folivex {

// A rectangle in the page image's pixels; right and bottom are exclusive.
struct PixelBox {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// One recognised word: UTF-8 without surrounding spaces.
struct TextWord {
  std::string text;
  PixelBox box;
};

// baseline: the y of the line's baseline in image pixels for a horizontal line; unused for a
// vertical one.
struct TextLine {
  std::vector<TextWord> words;
  PixelBox box;
  int baseline = 0;
};

// vertical: each line is a column read top to bottom, the columns right to left.
struct TextBlock {
  std::vector<TextLine> lines;
  bool vertical = false;
};

// The text recognised on one page image, its blocks in reading order.
struct PageText {
  int image_width = 0, image_height = 0;
  std::vector<TextBlock> blocks;
};

// Kana, CJK ideographs, full-width forms and CJK punctuation: text written without spaces
// between words.
bool is_cjk(char32_t c);

// The line's words joined by one space, except between two CJK characters.
std::string line_text(const TextLine& line);

// The page's lines joined by a line feed, its blocks by a blank line.
std::string page_text(const PageText& page);

}  // namespace folivex
