#include "pdf/pdf_number.h"

#include <gtest/gtest.h>

#include <string>

namespace folivex {
namespace {

// What a PDF reader parses back: no exponent, no trailing zeros, no "-0", halves away from zero.
TEST(PdfNumber, WritesTheShortestFixedText) {
  const struct {
    double value;
    int decimals;
    std::string text;
  } cases[] = {
      {595.2756, 4, "595.2756"},  // an A4 page in points
      {612.0, 4, "612"},
      {1.5, 3, "1.5"},
      {0.0005, 3, "0.001"},
      {-0.0005, 3, "-0.001"},
      {-0.0004, 3, "0"},
      {-0.0, 3, "0"},
      {1e15, 3, "1000000000000000"},
      {1000.0, 0, "1000"},  // an integer keeps its zeros
      {2.5, 0, "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " with " + std::to_string(c.decimals) + " decimals");
    EXPECT_EQ(pdf_number(c.value, c.decimals), c.text);
  }
}

}  // namespace
}  // namespace folivex
