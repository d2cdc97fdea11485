#include "recognition/book_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "support/temp_folder.h"

namespace folivex {
namespace {

PageText page_of(std::vector<std::vector<std::string>> lines) {
  PageText page;
  page.blocks.emplace_back();
  for (const auto& words : lines) {
    TextLine line;
    for (const std::string& w : words) line.words.push_back(TextWord{w, {}});
    page.blocks.back().lines.push_back(line);
  }
  return page;
}

TEST(BookText, SeparatesPagesByFormFeedsKeepingPagesWithoutText) {
  const std::vector<std::optional<PageText>> pages{page_of({{"吾輩", "は", "猫"}, {"である。"}}),
                                                   std::nullopt, PageText{},
                                                   page_of({{"the", "end"}})};
  EXPECT_EQ(book_text(pages), "吾輩は猫\nである。\n\f\f\fthe end\n");
  EXPECT_EQ(book_text({}), "");
}

TEST(BookTextFile, IsPublishedUnderTheNameThePdfGot) {
  test_support::TempFolder dir;
  test_support::write_bytes(dir / "cap_output.txt", "old");
  test_support::write_bytes(dir / "cap_output (2).txt", "older");
  BookTextFile text(dir / "cap_output.pdf", std::vector{std::optional(page_of({{"新しい"}}))});
  EXPECT_EQ(text.publish(dir / "cap_output (2).pdf"), std::nullopt);
  EXPECT_EQ(test_support::read_bytes(dir / "cap_output (2).txt"), "新しい\n");
  EXPECT_EQ(test_support::read_bytes(dir / "cap_output.txt"), "old");
  EXPECT_THAT(test_support::names_in(dir.path()),
              ::testing::ElementsAre("cap_output (2).txt", "cap_output.txt"));
}

TEST(BookTextFile, WithoutTextRemovesTheTextOfAnEarlierPdf) {
  test_support::TempFolder dir;
  test_support::write_bytes(dir / "本.txt", "old");
  EXPECT_EQ(BookTextFile(dir / "本.pdf", std::nullopt).publish(dir / "本.pdf"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(dir / "本.txt"));
  EXPECT_EQ(BookTextFile(dir / "本.pdf", std::nullopt).publish(dir / "本.pdf"), std::nullopt);
}

// The PDF stands whatever becomes of its text: failures come back for a warning.
TEST(BookTextFile, FailuresAreGivenBackNamingTheFile) {
  test_support::TempFolder dir;
  const std::vector<std::optional<PageText>> pages{page_of({{"text"}})};
  // Its folder is missing: nothing can be written.
  const auto missing = dir / "missing" / "cap_output.pdf";
  EXPECT_THAT(BookTextFile(missing, pages).publish(missing),
              ::testing::Optional(::testing::HasSubstr("cap_output")));
  // A folder with something in it stands where the text goes: no rename replaces it.
  std::filesystem::create_directories(dir / "cap_output.txt" / "kept");
  EXPECT_THAT(BookTextFile(dir / "cap_output.pdf", pages).publish(dir / "cap_output.pdf"),
              ::testing::Optional(::testing::HasSubstr("cap_output.txt")));
  EXPECT_THAT(test_support::names_in(dir.path()), ::testing::ElementsAre("cap_output.txt"));
}

}  // namespace
}  // namespace folivex
