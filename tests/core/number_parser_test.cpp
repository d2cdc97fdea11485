#include "core/number_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "core/errors.h"

namespace folivex {
namespace {

struct IntegerCase {
  std::string text;
  std::optional<std::int64_t> value;  // nothing: the parse fails
};

class IntegerParsing : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerParsing, ParsesOrFails) {
  const IntegerCase& c = GetParam();
  if (c.value) {
    EXPECT_EQ(parse_integer(c.text), *c.value);
  } else {
    EXPECT_THROW(parse_integer(c.text), InvalidValueError);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerParsing,
    ::testing::Values(IntegerCase{"12", 12}, IntegerCase{"+7", 7}, IntegerCase{"-2", -2},
                      IntegerCase{"007", 7}, IntegerCase{"１２", 12}, IntegerCase{"٣", 3},
                      IntegerCase{" 3 ", 3}, IntegerCase{"\t\r\n3\u3000", 3},
                      IntegerCase{"1_0", 10}, IntegerCase{"1_000_000", 1000000},
                      IntegerCase{"１_２", 12},
                      IntegerCase{"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
                      IntegerCase{"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
                      IntegerCase{"9223372036854775808", std::nullopt},
                      IntegerCase{"99999999999999999999999", std::nullopt},
                      IntegerCase{"", std::nullopt}, IntegerCase{"   ", std::nullopt},
                      IntegerCase{"1.0", std::nullopt}, IntegerCase{"1e3", std::nullopt},
                      IntegerCase{"0x10", std::nullopt}, IntegerCase{"1__0", std::nullopt},
                      IntegerCase{"_1", std::nullopt}, IntegerCase{"1_", std::nullopt},
                      IntegerCase{"+", std::nullopt}, IntegerCase{"- 1", std::nullopt},
                      IntegerCase{"+-1", std::nullopt}, IntegerCase{"1 2", std::nullopt},
                      IntegerCase{"²", std::nullopt}, IntegerCase{"abc", std::nullopt},
                      IntegerCase{"\xff", std::nullopt}));

struct RealCase {
  std::string text;
  std::optional<double> value;  // nothing: the parse fails
};

class RealParsing : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealParsing, ParsesOrFails) {
  const RealCase& c = GetParam();
  if (!c.value) {
    EXPECT_THROW(parse_real(c.text), InvalidValueError);
  } else if (std::isnan(*c.value)) {
    EXPECT_TRUE(std::isnan(parse_real(c.text)));
  } else {
    EXPECT_EQ(parse_real(c.text), *c.value);
  }
}

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, RealParsing,
    ::testing::Values(RealCase{"1.0", 1.0}, RealCase{"0", 0.0}, RealCase{"-0", -0.0},
                      RealCase{".5", 0.5}, RealCase{"5.", 5.0}, RealCase{"+2.5", 2.5},
                      RealCase{"1e-3", 0.001}, RealCase{"1E+2", 100.0}, RealCase{"1_000", 1000.0},
                      RealCase{"1_0.2_5e1_0", 10.25e10}, RealCase{"１.５", 1.5},
                      RealCase{"\u3000 2 \n", 2.0}, RealCase{"inf", INF},
                      RealCase{"-Infinity", -INF}, RealCase{"iNf", INF}, RealCase{"NaN", NAN_VALUE},
                      RealCase{"1e400", INF}, RealCase{"-1e400", -INF}, RealCase{"1e-400", 0.0},
                      RealCase{"0.000000000000000000001e-400", 0.0},
                      RealCase{"123456789e99999999999999999999", INF}, RealCase{"", std::nullopt},
                      RealCase{".", std::nullopt}, RealCase{"1,5", std::nullopt},
                      RealCase{"e5", std::nullopt}, RealCase{"1e", std::nullopt},
                      RealCase{"1e+", std::nullopt}, RealCase{"1__0", std::nullopt},
                      RealCase{"1_.5", std::nullopt}, RealCase{"_1", std::nullopt},
                      RealCase{"0x1p3", std::nullopt}, RealCase{"infinit", std::nullopt},
                      RealCase{"- 1", std::nullopt}, RealCase{"1.2.3", std::nullopt}));

}  // namespace
}  // namespace folivex
