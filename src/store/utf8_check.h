#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace folivex {

// Offset of the first byte that does not start a well-formed UTF-8 sequence, or nothing
// when all of `bytes` is UTF-8. Strict: overlong forms, encoded surrogates (as text from
// UTF-16 with an unpaired surrogate becomes) and values above U+10FFFF are malformed.
std::optional<std::size_t> find_invalid_utf8(std::string_view bytes);

}  // namespace folivex
