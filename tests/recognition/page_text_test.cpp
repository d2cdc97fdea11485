#include "recognition/page_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folivex {
namespace {

TextLine line_of(const std::vector<std::string>& words) {
  TextLine line;
  for (const std::string& w : words) line.words.push_back(TextWord{w, {}});
  return line;
}

struct LineCase {
  std::vector<std::string> words;
  std::string expected;
};

class LineText : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineText, JoinsWordsWithSpacesOnlyOutsideCjk) {
  EXPECT_EQ(line_text(line_of(GetParam().words)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineText,
    ::testing::Values(LineCase{{}, ""}, LineCase{{"dog"}, "dog"},
                      LineCase{{"the", "lazy", "dog"}, "the lazy dog"},
                      LineCase{{"吾輩", "は", "猫", "で", "ある", "。"}, "吾輩は猫である。"},
                      // Katakana, the prolonged sound mark, full-width digits and letters.
                      LineCase{{"コーヒー", "を", "２", "杯"}, "コーヒーを２杯"},
                      LineCase{{"ＡＢＣ", "「本」"}, "ＡＢＣ「本」"},
                      // Between Latin and CJK text a space stays, as in "Tesseract 5 で".
                      LineCase{{"Tesseract", "5", "で", "読む"}, "Tesseract 5 で読む"},
                      LineCase{{"猫", "cat", "犬"}, "猫 cat 犬"},
                      // Only the touching characters count.
                      LineCase{{"猫a", "犬"}, "猫a 犬"}, LineCase{{"a猫", "犬"}, "a猫犬"},
                      // Words without text leave no double space.
                      LineCase{{"the", "", "dog"}, "the dog"},
                      // Supplementary ideographs (U+20B9F) and half-width katakana.
                      LineCase{{"\U00020B9F", "る"}, "\U00020B9Fる"},
                      LineCase{{"ｶﾀ", "ｶﾅ"}, "ｶﾀｶﾅ"}));

TEST(PageText, JoinsLinesByLineFeedAndBlocksByBlankLine) {
  PageText page;
  page.blocks.push_back(TextBlock{{line_of({"吾輩", "は"}), line_of({"猫", "である。"})}, true});
  page.blocks.push_back(TextBlock{{}, false});  // an empty block adds no blank line
  page.blocks.push_back(TextBlock{{line_of({"the", "end"})}, false});
  EXPECT_EQ(page_text(page), "吾輩は\n猫である。\n\nthe end");
}

TEST(PageText, EmptyPageHasNoText) {
  EXPECT_EQ(page_text(PageText{}), "");
}

}  // namespace
}  // namespace folivex
