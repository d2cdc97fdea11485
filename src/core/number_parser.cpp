#include "core/number_parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "core/errors.h"
#include "core/unicode_text.h"

namespace folivex {
namespace {

std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// Strips surrounding white space, maps every decimal digit to ASCII and drops underscores
// that stand between two digits. Returns nothing when the text holds a misplaced underscore
// or a character that cannot occur in a number.
std::optional<std::string> normalise(std::string_view text) {
  const std::vector<char32_t> chars = code_points(text);
  std::size_t first = 0;
  std::size_t last = chars.size();
  while (first < last && is_white_space(chars[first])) ++first;
  while (last > first && is_white_space(chars[last - 1])) --last;
  const auto digit_at = [&](std::size_t i) {
    return i >= first && i < last && decimal_digit_value(chars[i]) >= 0;
  };

  std::string ascii;
  for (std::size_t i = first; i < last; ++i) {
    const char32_t c = chars[i];
    if (const int digit = decimal_digit_value(c); digit >= 0) {
      ascii += char('0' + digit);
    } else if (c == U'_') {
      if (i == 0 || !digit_at(i - 1) || !digit_at(i + 1)) return std::nullopt;
    } else if (c > 0x20 && c < 0x7f) {
      ascii += char(c);
    } else {
      return std::nullopt;
    }
  }
  return ascii;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Length of the run of ASCII digits starting at pos.
std::size_t digit_run(const std::string& s, std::size_t pos) {
  std::size_t n = 0;
  while (pos + n < s.size() && is_digit(s[pos + n])) ++n;
  return n;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::int64_t parse_integer(std::string_view text) {
  const auto fail = [&]() -> std::int64_t {
    throw InvalidValueError("整数として読めません: " + quoted(text));
  };
  const std::optional<std::string> s = normalise(text);
  if (!s || s->empty()) return fail();
  std::size_t pos = (*s)[0] == '+' || (*s)[0] == '-' ? 1 : 0;
  if (digit_run(*s, pos) != s->size() - pos || pos == s->size()) return fail();
  // from_chars accepts '-' but not '+'.
  const char* begin = s->data() + ((*s)[0] == '+' ? 1 : 0);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(begin, s->data() + s->size(), value);
  if (error != std::errc() || end != s->data() + s->size()) return fail();
  return value;
}

double parse_real(std::string_view text) {
  const auto fail = [&]() -> double {
    throw InvalidValueError("数値として読めません: " + quoted(text));
  };
  const std::optional<std::string> s = normalise(text);
  if (!s || s->empty()) return fail();
  const bool negative = (*s)[0] == '-';
  std::size_t pos = (*s)[0] == '+' || negative ? 1 : 0;
  const std::string_view body = std::string_view(*s).substr(pos);

  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  if (equals_ignoring_case(body, "nan")) return std::numeric_limits<double>::quiet_NaN();

  // digits [. [digits]] | . digits, then an optional exponent
  const std::size_t whole = digit_run(*s, pos);
  pos += whole;
  std::size_t fraction = 0;
  if (pos < s->size() && (*s)[pos] == '.') {
    fraction = digit_run(*s, pos + 1);
    pos += 1 + fraction;
  }
  if (whole + fraction == 0) return fail();
  // Decimal order of magnitude of the leading significant digit, clamped; it tells an
  // overflow from an underflow when the value does not fit.
  long long order = 0;
  const std::size_t mantissa = (*s)[0] == '+' || negative ? 1 : 0;
  for (std::size_t i = mantissa, seen = 0; i < pos; ++i) {
    if ((*s)[i] == '.') continue;
    if ((*s)[i] != '0') {
      order = static_cast<long long>(whole) - static_cast<long long>(seen);
      break;
    }
    ++seen;
  }
  if (pos < s->size() && ((*s)[pos] == 'e' || (*s)[pos] == 'E')) {
    ++pos;
    bool negative_exponent = false;
    if (pos < s->size() && ((*s)[pos] == '+' || (*s)[pos] == '-')) {
      negative_exponent = (*s)[pos] == '-';
      ++pos;
    }
    const std::size_t exponent_digits = digit_run(*s, pos);
    if (exponent_digits == 0) return fail();
    long long exponent = 0;
    for (std::size_t i = pos; i < pos + exponent_digits; ++i) {
      exponent = std::min(exponent * 10 + ((*s)[i] - '0'), 1'000'000LL);
    }
    order += negative_exponent ? -exponent : exponent;
    pos += exponent_digits;
  }
  if (pos != s->size()) return fail();

  const char* begin = s->data() + ((*s)[0] == '+' ? 1 : 0);
  double value = 0;
  const auto [end, error] = std::from_chars(begin, s->data() + s->size(), value);
  if (error == std::errc::result_out_of_range) {
    const double magnitude = order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
  }
  if (error != std::errc() || end != s->data() + s->size()) return fail();
  return value;
}

}  // namespace folivex
