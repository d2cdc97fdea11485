#include "recognition/book_text.h"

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

TEST(BookText, PublishesReplacingAnEarlierFile) {
  test_support::TempFolder dir;
  const auto file = dir / "cap_output.txt";
  test_support::write_bytes(file, "old");
  publish_book_text(file, {page_of({{"新しい"}})});
  EXPECT_EQ(test_support::read_bytes(file), "新しい\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_THROW(publish_book_text(dir / "missing" / "cap_output.txt", {}), FileSystemError);
}

}  // namespace
}  // namespace folivex
