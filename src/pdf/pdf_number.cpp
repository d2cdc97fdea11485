#include "pdf/pdf_number.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace folivex {

std::string pdf_number(double value, int decimals) {
  double scale = 1.0;
  for (int place = 0; place < decimals; ++place) scale *= 10.0;
  value = std::round(value * scale) / scale;
  if (value == 0.0) return "0";
  char text[352];  // the largest double in fixed notation with six decimals
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  std::string_view digits(text, result.ptr);
  if (digits.find('.') == std::string_view::npos) return std::string(digits);
  while (digits.back() == '0') digits.remove_suffix(1);
  if (digits.back() == '.') digits.remove_suffix(1);
  return std::string(digits);
}

}  // namespace folivex
