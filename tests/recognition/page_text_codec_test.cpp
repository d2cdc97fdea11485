#include "recognition/page_text_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"

namespace folivex {
namespace {

PageText sample_page() {
  PageText page{1748, 2480, {}};
  page.blocks.push_back(
      TextBlock{{TextLine{{TextWord{"吾輩", {10, 20, 40, 44}}, TextWord{"は", {40, 20, 52, 44}}},
                          {10, 20, 52, 44},
                          40},
                 TextLine{{}, {-1, 0, 0, 0}, 0}},
                true});
  // Words whose text looks like the record's own numbers and separators.
  page.blocks.push_back(
      TextBlock{{TextLine{{TextWord{"12 3", {0, 0, 1, 1}}, TextWord{"\n", {1, 1, 2, 2}},
                           TextWord{"", {2, 2, 3, 3}}},
                          {0, 0, 3, 3},
                          2}},
                false});
  page.blocks.push_back(TextBlock{});
  return page;
}

void expect_same(const PageText& a, const PageText& b) {
  ASSERT_EQ(encode_page_text(a), encode_page_text(b));
  EXPECT_EQ(a.image_width, b.image_width);
  EXPECT_EQ(a.image_height, b.image_height);
  ASSERT_EQ(a.blocks.size(), b.blocks.size());
  EXPECT_EQ(page_text(a), page_text(b));
}

TEST(PageTextCodec, DecodesWhatItEncoded) {
  const PageText page = sample_page();
  const PageText back = decode_page_text(encode_page_text(page));
  expect_same(page, back);
  EXPECT_TRUE(back.blocks[0].vertical);
  EXPECT_EQ(back.blocks[0].lines[0].words[1].box.right, 52);
  EXPECT_EQ(back.blocks[0].lines[0].baseline, 40);
  EXPECT_EQ(back.blocks[1].lines[0].words[0].text, "12 3");
  EXPECT_EQ(back.blocks[1].lines[0].words[1].text, "\n");
  expect_same(PageText{}, decode_page_text(encode_page_text(PageText{})));
}

class DamagedRecord : public ::testing::TestWithParam<std::string> {};

TEST_P(DamagedRecord, IsRefused) {
  EXPECT_THROW(decode_page_text(GetParam()), InvalidValueError);
}

const std::string VALID = encode_page_text(sample_page());

INSTANTIATE_TEST_SUITE_P(Cases, DamagedRecord,
                         ::testing::Values("", "1 2", "1 2 0", "1 2 0 extra",
                                           VALID.substr(0, VALID.size() - 1), VALID + "0 ",
                                           "1 2 99999999999 ", "1 2 -1 ", "1 2 1 2 0 ",
                                           "1 2 1 0 1 0 0 0 0 0 1 0 0 0 0 100 abc", "x 2 0 ",
                                           "1  2 0 ", "99999999999 2 0 "));

}  // namespace
}  // namespace folivex
