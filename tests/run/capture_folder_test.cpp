#include "run/capture_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/models.h"
#include "core/paths.h"
#include "pdf/page_png.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;
using test_support::patterned_screenshot;
using test_support::read_bytes;
using test_support::TempFolder;
using test_support::write_bytes;

struct NewestCase {
  std::string name;
  std::vector<std::string> folders;
  std::vector<std::string> files;
  std::optional<std::string> newest;
};

void PrintTo(const NewestCase& c, std::ostream* os) {
  *os << c.name;
}

class NewestCaptureFolder : public ::testing::TestWithParam<NewestCase> {};

TEST_P(NewestCaptureFolder, IsTheOneMadeLast) {
  const TempFolder output;
  for (const std::string& name : GetParam().folders) fs::create_directory(output / name);
  for (const std::string& name : GetParam().files) write_bytes(output / name, "");
  const std::optional<fs::path> newest = newest_capture_folder(output.path());
  if (!GetParam().newest) {
    EXPECT_EQ(newest, std::nullopt);
    return;
  }
  EXPECT_EQ(newest, output / *GetParam().newest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewestCaptureFolder,
    ::testing::Values(NewestCase{"later_time",
                                 {"captures_20260101_120000_1", "captures_20260102_080000_1",
                                  "captures_20251231_235959_3"},
                                 {},
                                 "captures_20260102_080000_1"},
                      // The number counts runs within a second; as text "10" would come before "2".
                      NewestCase{"number_compared_as_a_number",
                                 {"captures_20260101_120000_2", "captures_20260101_120000_10"},
                                 {},
                                 "captures_20260101_120000_10"},
                      NewestCase{
                          "files_and_other_names_are_not_capture_folders",
                          {"captures_20260101_120000_1", "captures_x", "captures_20270101_120000_",
                           "captures_2027010_1120000_1", "other_20280101_120000_1"},
                          {"captures_20290101_120000_1"},
                          "captures_20260101_120000_1"},
                      NewestCase{"none", {"out"}, {"cap_output.pdf"}, std::nullopt}),
    [](const auto& test) { return test.param.name; });

TEST(NewestCaptureFolder, MissingOutputFolderHasNone) {
  const TempFolder output;
  EXPECT_EQ(newest_capture_folder(output / "missing"), std::nullopt);
}

// A page file as a run leaves it: WHOLE as saved, TORN cut off part way.
enum class Kind { WHOLE, TORN };

void write_page(const fs::path& path, Kind kind, int seed = 0) {
  save_page_png(patterned_screenshot(6, 4, seed), ColumnRange{0, 6}, path, DEFAULT_SCREEN_DPI);
  if (kind == Kind::TORN) write_bytes(path, read_bytes(path).substr(0, 60));
}

struct KeptCase {
  std::string name;
  std::vector<std::pair<std::string, Kind>> files;
  std::optional<std::vector<std::string>> kept;  // nothing: refused
};

void PrintTo(const KeptCase& c, std::ostream* os) {
  *os << c.name;
}

class KeptPages : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptPages, EndAtTheLastWholePage) {
  const TempFolder folder;
  for (const auto& [name, kind] : GetParam().files) write_page(folder / name, kind);
  if (!GetParam().kept) {
    EXPECT_THROW(kept_pages(folder.path()), InvalidValueError);
    return;
  }
  std::vector<std::string> names;
  for (const fs::path& page : kept_pages(folder.path())) {
    names.push_back(path_to_utf8(page.filename()));
  }
  EXPECT_EQ(names, *GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptPages,
    ::testing::Values(
        KeptCase{"all_whole",
                 {{"cap_0001.png", Kind::WHOLE}, {"cap_0002.png", Kind::WHOLE}},
                 std::vector<std::string>{"cap_0001.png", "cap_0002.png"}},
        KeptCase{"torn_pages_at_the_end_left_out",
                 {{"cap_0001.png", Kind::WHOLE},
                  {"cap_0002.png", Kind::WHOLE},
                  {"cap_0003.png", Kind::TORN},
                  {"cap_0004.png", Kind::TORN}},
                 std::vector<std::string>{"cap_0001.png", "cap_0002.png"}},
        // A temporary file of a save that was stopped is no page.
        KeptCase{"temporary_file_is_no_page",
                 {{"cap_0001.png", Kind::WHOLE}, {".cap_0002.png.a1b2.tmp", Kind::TORN}},
                 std::vector<std::string>{"cap_0001.png"}},
        KeptCase{"only_torn_pages_keep_none",
                 {{"cap_0001.png", Kind::TORN}},
                 std::vector<std::string>{}},
        KeptCase{"no_pages_keep_none", {{"cover.png", Kind::WHOLE}}, std::vector<std::string>{}},
        // Damage before the last whole page is for the PDF writer to name; a gap cannot be
        // numbered after.
        KeptCase{"torn_page_before_a_whole_one_kept",
                 {{"cap_0001.png", Kind::TORN}, {"cap_0002.png", Kind::WHOLE}},
                 std::vector<std::string>{"cap_0001.png", "cap_0002.png"}},
        KeptCase{"gap_refused",
                 {{"cap_0001.png", Kind::WHOLE}, {"cap_0003.png", Kind::WHOLE}},
                 std::nullopt}),
    [](const auto& test) { return test.param.name; });

TEST(FolderToContinue, NoCaptureFolderIsNamedInTheError) {
  const TempFolder output;
  try {
    folder_to_continue(output.path());
    FAIL() << "no error";
  } catch (const InvalidValueError& error) {
    EXPECT_EQ(std::string(error.what()),
              "続きを撮影するフォルダ (captures_…) がありません: " + path_to_utf8(output.path()));
  }
}

TEST(PagePngShows, ThePixelsOfThoseColumnsAtAnyDensity) {
  const TempFolder folder;
  const Screenshot shot = patterned_screenshot(8, 4, 3, PixelLayout::BGRX);
  save_page_png(shot, ColumnRange{4, 4}, folder / "page.png", 144.0);
  EXPECT_TRUE(page_png_shows(folder / "page.png", shot, ColumnRange{4, 4}));
  EXPECT_FALSE(page_png_shows(folder / "page.png", shot, ColumnRange{0, 4}));
  EXPECT_FALSE(
      page_png_shows(folder / "page.png", patterned_screenshot(8, 4, 4), ColumnRange{4, 4}));
  EXPECT_FALSE(page_png_shows(folder / "missing.png", shot, ColumnRange{4, 4}));
}

}  // namespace
}  // namespace folivex
