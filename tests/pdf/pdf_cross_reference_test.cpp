#include "pdf/pdf_cross_reference.h"

#include <gtest/gtest.h>

#include <string>

namespace folivex {
namespace {

TEST(CrossReference, WritesTwentyByteEntriesUpToTheLargestTenDigitOffset) {
  CrossReference table;
  EXPECT_TRUE(table.add(15));
  EXPECT_TRUE(table.add(CrossReference::LARGEST_OFFSET));
  EXPECT_FALSE(table.add(CrossReference::LARGEST_OFFSET + 1));
  EXPECT_EQ(table.size(), 2u);

  EXPECT_EQ(table.table(12'345'678'901, 1),
            "xref\n0 3\n"
            "0000000000 65535 f\r\n"
            "0000000015 00000 n\r\n"
            "9999999999 00000 n\r\n"
            "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n12345678901\n%%EOF\n");
  EXPECT_NE(table.table(0, 1, 2).find("trailer\n<< /Size 3 /Root 1 0 R /Info 2 0 R >>\n"),
            std::string::npos);
}

}  // namespace
}  // namespace folivex
