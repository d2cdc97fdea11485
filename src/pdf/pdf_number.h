#pragma once

#include <string>

namespace folivex {

// `value` as a PDF content stream or dictionary wants a real: rounded half away from zero to
// `decimals` places (at most 6), trailing zeros dropped, never an exponent, a locale's decimal
// comma or "-0".
std::string pdf_number(double value, int decimals);

}  // namespace folivex
