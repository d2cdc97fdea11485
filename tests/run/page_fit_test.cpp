#include "run/page_fit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "window_pictures.h"

namespace folivex {
namespace {

using test_support::Colour;
using test_support::INK;
using test_support::WHITE;
using test_support::WINDOW_GREY;
using test_support::WindowPicture;
using Kind = PageFit::Kind;

constexpr int WIDTH = 400;
constexpr int HEIGHT = 300;
// How far a found side may lie from the page's edge.
constexpr int TOLERANCE = 2;

// A white page on the grey window with text `margin` pixels inside its edges.
WindowPicture page_of_text(const Rect& page, int seed, int margin = 20) {
  WindowPicture picture(WIDTH, HEIGHT, WINDOW_GREY);
  picture.fill(page, WHITE)
      .text(Rect{page.left + margin, page.top + margin, page.right - margin, page.bottom - margin},
            seed);
  return picture;
}

// Two white pages 16 pixels apart, the text of the second ending at `text_bottom`.
WindowPicture spread(bool turned, int text_bottom) {
  WindowPicture picture = page_of_text(Rect{20, 30, 192, 270}, turned ? 3 : 1);
  picture.fill(Rect{208, 30, 380, 270}, WHITE)
      .text(Rect{228, 50, 360, text_bottom}, turned ? 4 : 2);
  return picture;
}

struct FitCase {
  std::string name;
  // The window before the turn (`turned` false) and after it.
  std::function<WindowPicture(bool turned)> draw;
  Kind kind;
  Rect page;  // the true page, when found
};

const FitCase CASES[] = {
    {"one page",
     [](bool turned) {
       return page_of_text(Rect{60, 30, 340, 270}, turned ? 2 : 1);
     },
     Kind::FOUND,
     {60, 30, 340, 270}},
    // Text that stays (a running head) lies within the page, not at its edge.
    {"a running head that stays",
     [](bool turned) {
       WindowPicture picture = page_of_text(Rect{60, 10, 340, 290}, turned ? 2 : 1, 40);
       picture.text(Rect{80, 14, 320, 30}, 9);
       return picture;
     },
     Kind::FOUND,
     {60, 10, 340, 290}},
    // The page's background is the window's: its frame is its edge.
    {"a framed page on a background of its colour",
     [](bool turned) {
       WindowPicture picture(WIDTH, HEIGHT, WHITE);
       picture.fill(Rect{49, 19, 351, 281}, INK).fill(Rect{50, 20, 350, 280}, WHITE);
       picture.text(Rect{70, 40, 330, 260}, turned ? 4 : 3);
       return picture;
     },
     Kind::FOUND,
     {50, 20, 350, 280}},
    {"a two-page spread",
     [](bool turned) { return spread(turned, 250); },
     Kind::FOUND,
     {20, 30, 380, 270}},
    // The second page's text ends half-way: the pages are of one height regardless.
    {"a spread whose second page is half full",
     [](bool turned) { return spread(turned, 150); },
     Kind::FOUND,
     {20, 30, 380, 270}},
    {"a page number and a progress bar in the window's margin",
     [](bool turned) {
       WindowPicture picture = page_of_text(Rect{60, 10, 340, 250}, turned ? 2 : 1);
       picture.text(Rect{180, 262, 220, 276}, turned ? 8 : 7)
           .fill(Rect{20, 286, 380, 292}, WHITE)
           .fill(Rect{20, 286, turned ? 110 : 100, 292}, {40, 90, 200});
       return picture;
     },
     Kind::FOUND,
     {60, 10, 340, 250}},
    {"a toolbar that fades",
     [](bool turned) {
       WindowPicture picture = page_of_text(Rect{60, 40, 340, 290}, turned ? 2 : 1);
       if (!turned) picture.fill(Rect{0, 0, WIDTH, 28}, {60, 60, 60}).text(Rect{8, 4, 200, 24}, 5);
       return picture;
     },
     Kind::FOUND,
     {60, 40, 340, 290}},
    {"a scroll bar whose thumb moves",
     [](bool turned) {
       WindowPicture picture = page_of_text(Rect{40, 20, 340, 280}, turned ? 2 : 1);
       picture.fill(Rect{386, 0, WIDTH, HEIGHT}, {230, 230, 230})
           .fill(Rect{388, turned ? 60 : 20, 398, turned ? 120 : 80}, {120, 120, 120});
       return picture;
     },
     Kind::FOUND,
     {40, 20, 340, 280}},
    // A picture book: the whole page changes, its edge is where the change ends.
    {"a page that is one picture",
     [](bool turned) {
       WindowPicture picture(WIDTH, HEIGHT, WINDOW_GREY);
       picture.fill(Rect{30, 20, 370, 280}, turned ? Colour{90, 140, 60} : Colour{200, 120, 40})
           .fill(Rect{100, 60, 200, 160}, turned ? Colour{10, 10, 90} : Colour{250, 250, 0});
       return picture;
     },
     Kind::FOUND,
     {30, 20, 370, 280}},
    {"nothing changed",
     [](bool) {
       return page_of_text(Rect{60, 30, 340, 270}, 1);
     },
     Kind::UNCHANGED,
     {}},
    {"a caret blinked",
     [](bool turned) {
       WindowPicture picture = page_of_text(Rect{60, 30, 340, 270}, 1);
       if (turned) picture.fill(Rect{150, 100, 152, 116}, INK);
       return picture;
     },
     Kind::TOO_SMALL,
     {}},
    {"only the page number changed",
     [](bool turned) {
       WindowPicture picture = page_of_text(Rect{60, 10, 340, 250}, 1);
       picture.text(Rect{180, 262, 220, 276}, turned ? 8 : 7);
       return picture;
     },
     Kind::TOO_SMALL,
     {}},
};

std::string sides(const Rect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
         std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

TEST(FindPage, FindsTheTruePageAndLeavesOutWhatChangesBesideIt) {
  for (const FitCase& c : CASES) {
    for (const PixelLayout layout : {PixelLayout::RGB, PixelLayout::BGRX}) {
      SCOPED_TRACE(c.name + (layout == PixelLayout::RGB ? " (RGB)" : " (BGRX)"));
      const PageFit fit = find_page(c.draw(false).shot(layout), c.draw(true).shot(layout));
      ASSERT_EQ(fit.kind, c.kind) << sides(fit.page);
      if (c.kind != Kind::FOUND) continue;
      EXPECT_LE(std::abs(fit.page.left - c.page.left), TOLERANCE) << sides(fit.page);
      EXPECT_LE(std::abs(fit.page.top - c.page.top), TOLERANCE) << sides(fit.page);
      EXPECT_LE(std::abs(fit.page.right - c.page.right), TOLERANCE) << sides(fit.page);
      EXPECT_LE(std::abs(fit.page.bottom - c.page.bottom), TOLERANCE) << sides(fit.page);
    }
  }
}

TEST(FindPage, PicturesOfDifferentSizesShowNoChange) {
  const Screenshot small = page_of_text(Rect{60, 30, 340, 270}, 1).shot();
  Screenshot wider = small;
  wider.width += 1;
  EXPECT_EQ(find_page(small, wider).kind, Kind::UNCHANGED);
  EXPECT_EQ(find_page(small, Screenshot{}).kind, Kind::UNCHANGED);
}

}  // namespace
}  // namespace folivex
