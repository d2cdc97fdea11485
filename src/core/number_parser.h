#pragma once

#include <cstdint>
#include <string_view>

namespace folivex {

// Both parsers take UTF-8 text and accept any Unicode decimal digit, single underscores
// between digits and surrounding Unicode white space. They throw InvalidValueError.

// Optional sign and digits; fails when the value does not fit in 64 bits.
std::int64_t parse_integer(std::string_view text);

// Decimal or exponent notation, or inf/infinity/nan in any case. Overflow gives infinity.
double parse_real(std::string_view text);

}  // namespace folivex
