#pragma once

// The program's one UTF-8 codec, without Qt: decoding, encoding and the validity check, for
// the settings file, Win32's UTF-16 and case mapping alike.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace folivex {

// One well-formed UTF-8 sequence (Unicode table 3-7).
struct Utf8Sequence {
  std::size_t length = 0;  // in bytes; 0 when there is none
  char32_t code_point = 0;
};

// The well-formed sequence at the start of `text`; length 0 when `text` is empty or starts with
// bytes that are not one. Strict: overlong forms, encoded surrogates (as text from UTF-16 with an
// unpaired surrogate becomes) and values above U+10FFFF are not.
Utf8Sequence decode_utf8(std::string_view text);

// Appends `code_point` (at most U+10FFFF) in UTF-8. A surrogate gets its generalized three-byte
// form (ED A0 80 for U+D800), which decode_utf8 refuses.
void append_utf8(std::string& out, char32_t code_point);

// Offset of the first byte that does not start a well-formed UTF-8 sequence, or nothing when all
// of `bytes` is UTF-8.
std::optional<std::size_t> find_invalid_utf8(std::string_view bytes);

// UTF-16 as UTF-8. Nothing is lost: an unpaired surrogate becomes its generalized form.
std::string utf8_from_utf16(std::u16string_view text);

}  // namespace folivex
