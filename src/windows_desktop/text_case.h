#pragma once

#include <string>
#include <string_view>

namespace folivex {

// Lower-cases every letter of UTF-8 text by Unicode's simple case mapping, whatever the user's
// locale. Bytes that are not well-formed UTF-8 (such as a lone surrogate in generalized UTF-8)
// are kept as they are, so different texts stay different.
std::string lower_case(std::string_view utf8);

}  // namespace folivex
