#include "pdf/page_png.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/models.h"
#include "support/expect_throw.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;
using test_support::patterned_screenshot;
using test_support::rgb_pixels;
using test_support::rgb_region;

constexpr int WIDTH = 37;  // odd, so that the halves differ in width
constexpr int HEIGHT = 23;

// Sets pixel (x, y) of a shot to the colour (r, g, b), whatever its layout.
void put_pixel(Screenshot& shot, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const bool rgb = shot.layout == PixelLayout::RGB;
  std::uint8_t* p = &shot.pixels[(std::size_t(y) * shot.width + x) * (rgb ? 3 : 4)];
  p[0] = rgb ? r : b;
  p[1] = g;
  p[2] = rgb ? b : r;
}

// Grey levels that vary along both axes, as anti-aliased text on a page does.
Screenshot grey_screenshot(PixelLayout layout) {
  Screenshot shot = patterned_screenshot(WIDTH, HEIGHT, 0, layout);
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 0; x < WIDTH; ++x) {
      const auto v = std::uint8_t(x * 11 + y * 29);
      put_pixel(shot, x, y, v, v, v);
    }
  }
  return shot;
}

std::uint8_t colour_type(const fs::path& png) {
  return std::uint8_t(test_support::read_bytes(png).at(25));  // signature, IHDR length and type, 9
}

enum class Content { COLOUR, GREY, GREY_BUT_LAST_PIXEL, GREY_BUT_PIXEL_BESIDE };

struct PageCase {
  std::string name;
  PixelLayout layout;
  Content content;
  ColumnRange columns;
  bool grey_file;
};

class PagePng : public ::testing::TestWithParam<PageCase> {
 protected:
  test_support::TempFolder folder;
};

TEST_P(PagePng, DecodesToTheScreenPixelsOfItsColumns) {
  const PageCase& c = GetParam();
  Screenshot shot = c.content == Content::COLOUR ? patterned_screenshot(WIDTH, HEIGHT, 3, c.layout)
                                                 : grey_screenshot(c.layout);
  const int right = c.columns.left + c.columns.width;
  if (c.content == Content::GREY_BUT_LAST_PIXEL) put_pixel(shot, right - 1, HEIGHT - 1, 9, 9, 10);
  if (c.content == Content::GREY_BUT_PIXEL_BESIDE) {
    put_pixel(shot, right < WIDTH ? right : c.columns.left - 1, 0, 200, 0, 0);
  }
  const fs::path file = folder / "page.png";

  save_page_png(shot, c.columns, file, DEFAULT_SCREEN_DPI);

  int width = 0;
  int height = 0;
  EXPECT_EQ(rgb_pixels(file, &width, &height), rgb_region(shot, c.columns.left, c.columns.width));
  EXPECT_EQ(width, c.columns.width);
  EXPECT_EQ(height, HEIGHT);
  EXPECT_EQ(colour_type(file), c.grey_file ? 0 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PagePng,
    ::testing::Values(
        PageCase{"ColourRgbWhole", PixelLayout::RGB, Content::COLOUR, {0, WIDTH}, false},
        PageCase{"ColourBgrxRightHalf", PixelLayout::BGRX, Content::COLOUR, {18, 19}, false},
        PageCase{"GreyRgbWhole", PixelLayout::RGB, Content::GREY, {0, WIDTH}, true},
        PageCase{"GreyBgrxLeftHalf", PixelLayout::BGRX, Content::GREY, {0, 18}, true},
        PageCase{"OnePixelOffGreyIsColour",
                 PixelLayout::BGRX,
                 Content::GREY_BUT_LAST_PIXEL,
                 {0, 18},
                 false},
        PageCase{"ColourOutsideTheColumnsIsIgnored",
                 PixelLayout::BGRX,
                 Content::GREY_BUT_PIXEL_BESIDE,
                 {18, 19},
                 true},
        PageCase{"OneColumn", PixelLayout::RGB, Content::COLOUR, {5, 1}, false}),
    [](const auto& test) { return test.param.name; });

TEST(PagePngFile, ReplacesAnEarlierFile) {
  test_support::TempFolder folder;
  const fs::path file = folder / "cap_0001.png";
  test_support::write_bytes(file, std::string(1'000'000, 'x'));
  const Screenshot shot = patterned_screenshot(4, 3, 1);

  save_page_png(shot, {0, 4}, file, DEFAULT_SCREEN_DPI);

  EXPECT_EQ(rgb_pixels(file), rgb_region(shot, 0, 4));
}

TEST(PagePngFile, UnwritablePathIsAFileSystemErrorNamingIt) {
  test_support::TempFolder folder;
  const fs::path file = folder / "missing" / "cap_0001.png";
  EXPECT_THAT(
      test_support::thrown_message<FileSystemError>([&] {
        save_page_png(patterned_screenshot(4, 3, 1), {0, 4}, file, DEFAULT_SCREEN_DPI);
      }),
      ::testing::Optional(::testing::StartsWith("画像を保存できません: " + file.string() + ": ")));
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST(PagePngFile, LeavesNoTemporaryFile) {
  test_support::TempFolder folder;
  save_page_png(patterned_screenshot(4, 3, 1), {0, 4}, folder / "cap_0001.png", 96.0);
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path());
  EXPECT_EQ(names, std::vector<fs::path>{folder / "cap_0001.png"});
}

// Pages carry the screen's density, so that a page taken at 150 % scaling keeps its size when the
// PDF is made again from the folder. Whole densities come back exactly: the page sizes in the
// PDF are then those of the run.
TEST(PagePngDpi, ComesBackAsItWasWritten) {
  test_support::TempFolder folder;
  const fs::path file = folder / "cap_0001.png";
  for (const double dpi : {96.0, 120.0, 144.0, 192.0, 30.0, 1200.0, 96.5}) {
    save_page_png(patterned_screenshot(4, 3, 1), {0, 4}, file, dpi);
    if (dpi == std::round(dpi)) {
      EXPECT_EQ(page_png_dpi(file), dpi);
    } else {
      EXPECT_NEAR(page_png_dpi(file), dpi, 0.03);
    }
  }
}

TEST(PagePngDpi, IsTheDefaultWithoutAPhysChunk) {
  test_support::TempFolder folder;
  const fs::path file = folder / "page.png";
  // The same page without its pHYs chunk (4 length, 4 type, 9 data, 4 CRC after IHDR's 33).
  std::vector<std::uint8_t> png = encode_page_png(patterned_screenshot(4, 3, 1), {0, 4}, 144.0);
  ASSERT_EQ(std::string(png.begin() + 37, png.begin() + 41), "pHYs");
  png.erase(png.begin() + 33, png.begin() + 33 + 21);
  test_support::write_bytes(file, std::string(png.begin(), png.end()));
  EXPECT_EQ(page_png_dpi(file), DEFAULT_SCREEN_DPI);
  EXPECT_EQ(rgb_pixels(file), rgb_region(patterned_screenshot(4, 3, 1), 0, 4));
}

TEST(PagePngDpi, ADamagedFileIsAFileSystemErrorNamingIt) {
  test_support::TempFolder folder;
  const fs::path file = folder / "cap_0001.png";
  test_support::write_bytes(file, "not a PNG");
  EXPECT_THAT(test_support::thrown_message<FileSystemError>([&] { page_png_dpi(file); }),
              ::testing::Optional(::testing::HasSubstr("cap_0001.png")));
  EXPECT_THROW(page_png_dpi(folder / "missing.png"), FileSystemError);
}

}  // namespace
}  // namespace folivex
