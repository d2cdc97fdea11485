#include "pickers/rectangle_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "pickers/printing.h"

namespace folivex {
namespace {

constexpr Rect BOX{100, 100, 300, 200};
constexpr Rect NARROW{100, 100, 110, 300};

struct HitCase {
  std::string name;
  std::optional<Rect> bounds;
  Point at;
  std::string expected;
  int tolerance = RectangleEditor::DEFAULT_TOLERANCE;
};

void PrintTo(const HitCase& c, std::ostream* os) {
  *os << c.name;
}

class HitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(HitTest, NamesTheEditAPressWouldStart) {
  const HitCase& c = GetParam();
  const RectangleEditor editor(c.bounds);
  EXPECT_EQ(mode_name(editor.hit_test(c.at.x, c.at.y, c.tolerance)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HitTest,
    ::testing::Values(
        HitCase{"NoRectangle", std::nullopt, {200, 150}, "new"},
        HitCase{"TopLeftMarginCorner", BOX, {92, 92}, "nw"},
        HitCase{"JustOutsideLeftMargin", BOX, {91, 150}, "new"},
        HitCase{"Inside", BOX, {200, 150}, "move"}, HitCase{"OnTopEdge", BOX, {200, 100}, "n"},
        HitCase{"RightMargin", BOX, {308, 150}, "e"},
        HitCase{"JustOutsideRightMargin", BOX, {309, 150}, "new"},
        HitCase{"BottomRightMargin", BOX, {300, 208}, "se"},
        HitCase{"TopRight", BOX, {305, 95}, "ne"}, HitCase{"BottomLeft", BOX, {95, 205}, "sw"},
        HitCase{"BottomEdgeInside", BOX, {200, 192}, "s"},
        HitCase{"LeftEdgeInside", BOX, {108, 150}, "w"},
        HitCase{"FirstMovePixel", BOX, {109, 109}, "move"},
        HitCase{"LastMovePixel", BOX, {291, 191}, "move"},
        HitCase{"AboveTopMargin", BOX, {200, 91}, "new"},
        HitCase{"NarrowLeftWins", NARROW, {105, 200}, "w"},
        HitCase{"NarrowRightPart", NARROW, {109, 200}, "e"},
        HitCase{"NarrowTopCorner", NARROW, {105, 104}, "nw"},
        HitCase{"ShortTopWins", Rect{100, 100, 300, 110}, {200, 105}, "n"},
        HitCase{"InvertedBy16StillHasEdges", Rect{200, 100, 184, 200}, {192, 150}, "w"},
        HitCase{"InvertedBy17", Rect{200, 100, 183, 200}, {192, 150}, "new"},
        HitCase{"ZeroToleranceOnEdge", BOX, {100, 150}, "w", 0},
        HitCase{"ZeroToleranceInside", BOX, {101, 150}, "move", 0},
        HitCase{"WideToleranceCorner", BOX, {80, 80}, "nw", 20}),
    [](const auto& test_case) { return test_case.param.name; });

// Every point over a rectangle and its margin, and a little beyond.
template <typename Check>
void for_points_around(const Rect& r, Check check) {
  for (int y = std::min(r.top, r.bottom) - 20; y <= std::max(r.top, r.bottom) + 20; ++y) {
    for (int x = std::min(r.left, r.right) - 20; x <= std::max(r.left, r.right) + 20; ++x) {
      check(x, y);
    }
  }
}

TEST(HitTestSweep, NarrowRectangleHasNoMoveAreaAndTheTopWinsOverTheBottom) {
  const RectangleEditor editor(NARROW);
  for_points_around(NARROW, [&](int x, int y) {
    const EditMode mode = editor.hit_test(x, y);
    ASSERT_NE(mode, EditMode::MOVE) << x << "," << y;
    ASSERT_NE(mode, EditMode::N) << x << "," << y;
    ASSERT_NE(mode, EditMode::S) << x << "," << y;
  });
}

TEST(HitTestSweep, RectangleInvertedByMoreThanTwiceTheToleranceIsNewEverywhere) {
  for (const Rect inverted : {Rect{300, 100, 100, 200}, Rect{100, 200, 300, 183}}) {
    const RectangleEditor editor(inverted);
    for_points_around(inverted, [&](int x, int y) {
      ASSERT_EQ(editor.hit_test(x, y), EditMode::NEW) << x << "," << y;
    });
  }
}

// One gesture step, applied in order.
struct Step {
  enum Kind { BEGIN, DRAG, END, NUDGE } kind;
  int a = 0;
  int b = 0;
};
Step begin(int x, int y) {
  return {Step::BEGIN, x, y};
}
Step drag(int x, int y) {
  return {Step::DRAG, x, y};
}
Step end() {
  return {Step::END};
}
Step nudge(int dx, int dy) {
  return {Step::NUDGE, dx, dy};
}
// A press, one movement and the release as the overlay feeds them.
std::vector<Step> gesture(Point from, Point to) {
  return {begin(from.x, from.y), drag(to.x, to.y), drag(to.x, to.y), end()};
}

struct DragCase {
  std::string name;
  std::optional<Rect> initial;
  std::vector<Step> steps;
  std::optional<Rect> expected;
};

void PrintTo(const DragCase& c, std::ostream* os) {
  *os << c.name;
}

class Drag : public ::testing::TestWithParam<DragCase> {};

TEST_P(Drag, GivesTheRectangle) {
  const DragCase& c = GetParam();
  RectangleEditor editor(c.initial);
  for (const Step& step : c.steps) {
    switch (step.kind) {
      case Step::BEGIN:
        editor.begin(step.a, step.b);
        break;
      case Step::DRAG:
        editor.drag(step.a, step.b);
        break;
      case Step::END:
        editor.end();
        break;
      case Step::NUDGE:
        editor.nudge(step.a, step.b);
        break;
    }
  }
  EXPECT_EQ(editor.bounds(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Drag,
    ::testing::Values(
        DragCase{"NewSpansFromPressToPointer", std::nullopt, gesture({50, 80}, {20, 10}),
                 Rect{20, 10, 50, 80}},
        DragCase{"NewReplacesTheRectangle", BOX, gesture({10, 10}, {60, 40}), Rect{10, 10, 60, 40}},
        DragCase{"EmptyWhileSpanning",
                 std::nullopt,
                 {begin(50, 80), drag(50, 120)},
                 Rect{50, 80, 50, 120}},
        DragCase{"PressAndReleaseInPlaceWithoutRectangle", std::nullopt,
                 gesture({50, 80}, {50, 80}), std::nullopt},
        DragCase{"PressAndReleaseInPlaceOutsideFrame", BOX, gesture({20, 20}, {20, 20}), BOX},
        DragCase{"ZeroWidthRestoresTheEarlierRectangle", BOX, gesture({20, 20}, {20, 90}), BOX},
        DragCase{"ZeroHeightWithoutEarlierRectangle", std::nullopt, gesture({20, 20}, {90, 20}),
                 std::nullopt},
        DragCase{"EmptyDragRestoresAnInvertedOriginal", Rect{300, 200, 100, 100},
                 gesture({0, 0}, {0, 0}), Rect{300, 200, 100, 100}},
        DragCase{"LeftEdgeStopsShortOfTheRight", BOX, gesture({100, 150}, {600, 150}),
                 Rect{299, 100, 300, 200}},
        DragCase{"BottomRightCornerStopsShortOfTopLeft", BOX, gesture({300, 200}, {0, 0}),
                 Rect{100, 100, 101, 101}},
        DragCase{"TopEdgeStopsShortOfTheBottom", BOX, gesture({200, 100}, {200, 900}),
                 Rect{100, 199, 300, 200}},
        DragCase{"BottomEdgeFollowsDown", BOX, gesture({200, 205}, {200, 255}),
                 Rect{100, 100, 300, 250}},
        DragCase{"EdgeFollowsTheDisplacementNotThePointer", BOX, gesture({305, 150}, {315, 170}),
                 Rect{100, 100, 310, 200}},
        DragCase{"TopLeftCorner", BOX, gesture({95, 95}, {50, 60}), Rect{55, 65, 300, 200}},
        DragCase{"TopRightCorner", BOX, gesture({300, 100}, {320, 130}), Rect{100, 130, 320, 200}},
        DragCase{"BottomLeftCorner", BOX, gesture({100, 200}, {90, 260}), Rect{90, 100, 300, 260}},
        DragCase{"MoveToNegativeCoordinates", BOX, gesture({200, 150}, {-100, 150}),
                 Rect{-200, 100, 0, 200}},
        DragCase{"NarrowRightPartMovesTheRightEdge", NARROW, gesture({109, 200}, {139, 200}),
                 Rect{100, 100, 140, 300}},
        DragCase{"DragsDoNotAccumulate",
                 BOX,
                 {begin(200, 150), drag(210, 150), drag(220, 150), drag(230, 160)},
                 Rect{130, 110, 330, 210}},
        DragCase{"BeginDuringADragStartsFromTheCurrentRectangle",
                 BOX,
                 {begin(200, 150), drag(250, 150), begin(250, 150), drag(260, 150)},
                 Rect{160, 100, 360, 200}},
        DragCase{"NudgeDuringADragIsDiscardedByTheNextDrag",
                 BOX,
                 {begin(200, 150), drag(210, 150), nudge(5, 5), drag(210, 150)},
                 Rect{110, 100, 310, 200}},
        DragCase{"NudgeDuringADragStaysWithoutAnotherDrag",
                 BOX,
                 {begin(200, 150), drag(210, 150), nudge(5, 5), end()},
                 Rect{115, 105, 315, 205}},
        DragCase{"Nudge", BOX, {nudge(-10, 0)}, Rect{90, 100, 290, 200}},
        DragCase{"NudgeOffTheDesktop", BOX, {nudge(-400, -300)}, Rect{-300, -200, -100, -100}},
        DragCase{"NudgeWithoutRectangle", std::nullopt, {nudge(10, 10)}, std::nullopt},
        DragCase{"DragWithoutBegin", BOX, {drag(0, 0), end()}, BOX},
        DragCase{"DragAfterEnd",
                 BOX,
                 {begin(200, 150), drag(210, 150), end(), drag(400, 400)},
                 Rect{110, 100, 310, 200}}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(DragLifecycle, BeginSetsTheDragAndEndClearsItButKeepsTheOriginal) {
  RectangleEditor editor(BOX);
  EXPECT_EQ(editor.original(), std::nullopt);

  editor.begin(300, 200);
  EXPECT_EQ(editor.mode(), EditMode::SE);
  EXPECT_EQ(editor.anchor(), (Point{300, 200}));
  EXPECT_EQ(editor.original(), BOX);

  editor.drag(350, 260);
  editor.end();
  EXPECT_EQ(editor.mode(), std::nullopt);
  EXPECT_EQ(editor.anchor(), std::nullopt);
  EXPECT_EQ(editor.original(), BOX);
  EXPECT_EQ(editor.bounds(), (Rect{100, 100, 350, 260}));
}

TEST(ModeNames, AreTheTenExactNames) {
  const std::vector<std::pair<EditMode, std::string>> names = {
      {EditMode::NEW, "new"}, {EditMode::MOVE, "move"}, {EditMode::N, "n"},   {EditMode::S, "s"},
      {EditMode::W, "w"},     {EditMode::E, "e"},       {EditMode::NW, "nw"}, {EditMode::NE, "ne"},
      {EditMode::SW, "sw"},   {EditMode::SE, "se"}};
  for (const auto& [mode, name] : names) EXPECT_EQ(mode_name(mode), name);
}

}  // namespace
}  // namespace folivex
