#include "recognition/page_text.h"

#include <array>
#include <utility>

#include "core/unicode_text.h"

namespace folivex {

bool is_cjk(char32_t c) {
  static constexpr std::array<std::pair<char32_t, char32_t>, 12> RANGES{{
      {0x2E80, 0x2FDF},    // CJK radicals, Kangxi radicals
      {0x3000, 0x303F},    // CJK symbols and punctuation
      {0x3040, 0x30FF},    // hiragana, katakana
      {0x3100, 0x312F},    // bopomofo
      {0x31C0, 0x31FF},    // CJK strokes, katakana phonetic extensions
      {0x3200, 0x33FF},    // enclosed CJK letters, CJK compatibility
      {0x3400, 0x4DBF},    // ideographs, extension A
      {0x4E00, 0x9FFF},    // unified ideographs
      {0xF900, 0xFAFF},    // compatibility ideographs
      {0xFE30, 0xFE4F},    // CJK compatibility forms (vertical punctuation)
      {0xFF00, 0xFFEF},    // half-width and full-width forms
      {0x20000, 0x3FFFF},  // supplementary ideographs
  }};
  for (const auto& [first, last] : RANGES) {
    if (c >= first && c <= last) return true;
  }
  return false;
}

namespace {

char32_t first_code_point(const std::string& text) {
  const std::vector<char32_t> cps = code_points(text);
  return cps.empty() ? 0 : cps.front();
}

char32_t last_code_point(const std::string& text) {
  const std::vector<char32_t> cps = code_points(text);
  return cps.empty() ? 0 : cps.back();
}

}  // namespace

std::string line_text(const TextLine& line) {
  std::string text;
  const std::string* previous = nullptr;
  for (const TextWord& word : line.words) {
    if (word.text.empty()) continue;
    if (previous && !(is_cjk(last_code_point(*previous)) && is_cjk(first_code_point(word.text)))) {
      text += ' ';
    }
    text += word.text;
    previous = &word.text;
  }
  return text;
}

std::string page_text(const PageText& page) {
  std::string text;
  bool first_block = true;
  for (const TextBlock& block : page.blocks) {
    if (block.lines.empty()) continue;
    if (!first_block) text += "\n\n";
    first_block = false;
    bool first_line = true;
    for (const TextLine& line : block.lines) {
      if (!first_line) text += '\n';
      first_line = false;
      text += line_text(line);
    }
  }
  return text;
}

}  // namespace folivex
