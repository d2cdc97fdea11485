#include "core/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace folivex {
namespace {

TEST(Utf8, DecodesWellFormedSequencesAndRefusesTheRest) {
  struct Case {
    std::string bytes;
    std::size_t length;
    char32_t code_point;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"A", 1, U'A'},
      {"\x7F", 1, 0x7F},
      {"\xC2\x80", 2, 0x80},
      {"\xDF\xBF", 2, 0x7FF},
      {"本x", 3, U'本'},
      {"\xE0\xA0\x80", 3, 0x800},
      {"\xED\x9F\xBF", 3, 0xD7FF},
      {"\xEF\xBF\xBF", 3, 0xFFFF},
      {"\xF0\x90\x80\x80", 4, 0x10000},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"\x80", 0, 0},              // a continuation byte
      {"\xC0\xAF", 0, 0},          // overlong, always
      {"\xC1\xBF", 0, 0},          // overlong, always
      {"\xE0\x9F\xBF", 0, 0},      // overlong below U+0800
      {"\xF0\x8F\xBF\xBF", 0, 0},  // overlong below U+10000
      {"\xED\xA0\x80", 0, 0},      // an encoded surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // above U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xE6\x9C", 0, 0},  // cut short
      {"\xE6\x41\xAC", 0, 0},
      {"\xF0\x90\x80\x41", 0, 0},
  };
  for (const Case& c : cases) {
    const Utf8Sequence decoded = decode_utf8(c.bytes);
    EXPECT_EQ(decoded.length, c.length) << ::testing::PrintToString(c.bytes);
    if (c.length != 0) {
      EXPECT_EQ(decoded.code_point, c.code_point);
    }
  }
}

TEST(Utf8, FindsTheFirstByteThatStartsNoSequence) {
  const std::pair<std::string, std::optional<std::size_t>> cases[] = {
      {"", std::nullopt}, {"plain, 本の題名 \xF0\x9D\x84\x9E", std::nullopt},
      {"ab\xFF", 2},      {"本\xED\xA0\x80", 3},
      {"\xC3", 0},        {"x\xE6\x9C", 1},
  };
  for (const auto& [bytes, offset] : cases) {
    EXPECT_EQ(find_invalid_utf8(bytes), offset) << ::testing::PrintToString(bytes);
  }
}

// Encoding is decoding's inverse on every scalar value, at each length's edges.
TEST(Utf8, EncodesWhatItDecodes) {
  for (const char32_t c : {0x0u, 0x41u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu,
                           0xFFFFu, 0x10000u, 0x1D11Eu, 0x10FFFFu}) {
    std::string bytes;
    append_utf8(bytes, c);
    const Utf8Sequence decoded = decode_utf8(bytes);
    EXPECT_EQ(decoded.length, bytes.size()) << std::hex << std::uint32_t(c);
    EXPECT_EQ(decoded.code_point, c);
  }
}

TEST(Utf8, Utf16BecomesUtf8WithUnpairedSurrogatesKept) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"", ""},
      {u"本の題名 Book", "本の題名 Book"},
      {u"\xD834\xDD1E clef", "\xF0\x9D\x84\x9E clef"},  // a pair makes one character
      {u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
      {u"a\xD800z", "a\xED\xA0\x80z"},                // unpaired: generalized UTF-8
      {u"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80"},  // reversed pair
      {u"\xD800\xD800\xDC00", "\xED\xA0\x80\xF0\x90\x80\x80"},
  };
  for (const auto& [utf16, utf8] : cases) {
    EXPECT_EQ(utf8_from_utf16(utf16), utf8) << ::testing::PrintToString(utf8);
  }
}

}  // namespace
}  // namespace folivex
