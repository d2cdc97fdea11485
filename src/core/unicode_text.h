#pragma once

#include <string_view>
#include <vector>

namespace folivex {

// Code points of UTF-8 text; malformed bytes become U+FFFD.
std::vector<char32_t> code_points(std::string_view utf8);

// Unicode white space, U+3000 and the ASCII controls TAB to CR included.
bool is_white_space(char32_t c);

// The value of a Unicode decimal digit (category Nd), or -1.
int decimal_digit_value(char32_t c);

}  // namespace folivex
