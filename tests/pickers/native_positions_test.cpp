#include <gtest/gtest.h>

#include <QPointF>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "pickers/native_pointer_log.h"
#include "pickers/pixel_mapping.h"
#include "pickers/printing.h"

namespace folivex {
namespace {

struct MappingCase {
  std::string name;
  PixelMapping mapping;
  QPointF native;
  QPointF logical;
};

void PrintTo(const MappingCase& c, std::ostream* os) {
  *os << c.name;
}

class Mapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(Mapping, KeepsTheScreenOriginAndScalesTheRest) {
  const MappingCase& c = GetParam();
  EXPECT_EQ(c.mapping.to_logical(c.native), c.logical);
  EXPECT_EQ(c.mapping.to_native(c.logical), c.native);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Mapping,
    ::testing::Values(
        MappingCase{"Unscaled", PixelMapping({0, 0}, 1), {101, 203}, {101, 203}},
        MappingCase{
            "DoubleBetweenLogicalPixels", PixelMapping({0, 0}, 2), {101, 203}, {50.5, 101.5}},
        MappingCase{"OneAndAHalf", PixelMapping({0, 0}, 1.5), {150, 30}, {100, 20}},
        MappingCase{
            "ScreenLeftOfThePrimary", PixelMapping({-2560, 0}, 2), {-2559, 7}, {-2559.5, 3.5}},
        MappingCase{
            "ScreenAboveThePrimary", PixelMapping({0, -1080}, 1.5), {300, -1080}, {200, -1080}},
        MappingCase{"OriginItself", PixelMapping({1920, 0}, 1.25), {1920, 0}, {1920, 0}}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(MappingNativePixel, RoundsALogicalPositionToTheNearestNativePixel) {
  const PixelMapping mapping({-1280, 0}, 1.5);
  EXPECT_EQ(mapping.native_pixel({-1280 + 67, 0}), (Point{-1280 + 101, 0}));  // 100.5 rounds up
  EXPECT_EQ(mapping.native_pixel({-1280 + 66.6, 1}), (Point{-1280 + 100, 2}));
}

using Recorded = std::vector<NativePointerEvent>;

struct LookupCase {
  std::string name;
  Recorded recorded;
  PointerAction action;
  std::uint64_t timestamp;
  QPointF logical;
  std::optional<Point> expected;
  double ratio = 2;
};

void PrintTo(const LookupCase& c, std::ostream* os) {
  *os << c.name;
}

class Lookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, FindsTheNativeEventBehindTheQtEvent) {
  const LookupCase& c = GetParam();
  NativePointerLog log;
  for (const NativePointerEvent& event : c.recorded) log.add(event);
  EXPECT_EQ(log.take(c.action, c.timestamp, c.logical, PixelMapping({0, 0}, c.ratio)), c.expected);
}

constexpr auto PRESS = PointerAction::PRESS;
constexpr auto RELEASE = PointerAction::RELEASE;
constexpr auto MOVE = PointerAction::MOVE;
constexpr std::nullopt_t UNTIMED = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Cases, Lookup,
    ::testing::Values(
        // With time stamps (X11) the time and the action decide, not the position.
        LookupCase{"SameTimeAndAction",
                   {{MOVE, 7, {101, 203}}, {PRESS, 7, {103, 205}}, {PRESS, 9, {1, 1}}},
                   PRESS,
                   7,
                   {52, 103},
                   Point{103, 205}},
        LookupCase{"LatestOfTheSameTime",
                   {{MOVE, 7, {101, 203}}, {MOVE, 7, {102, 204}}},
                   MOVE,
                   7,
                   {51, 102},
                   Point{102, 204}},
        LookupCase{
            "OtherActionAtThatTime", {{RELEASE, 7, {101, 203}}}, PRESS, 7, {51, 102}, std::nullopt},
        LookupCase{
            "NoEventAtThatTime", {{PRESS, 6, {101, 203}}}, PRESS, 7, {51, 102}, std::nullopt},
        // Without (Windows) the oldest event that Qt would round to the position.
        LookupCase{
            "OldestThatRoundsToThePosition",
            {{MOVE, UNTIMED, {90, 90}}, {MOVE, UNTIMED, {101, 101}}, {MOVE, UNTIMED, {102, 102}}},
            MOVE,
            0,
            {51, 51},
            Point{101, 101}},
        LookupCase{"UntimedOfAnotherAction",
                   {{RELEASE, UNTIMED, {101, 101}}},
                   PRESS,
                   0,
                   {51, 51},
                   std::nullopt},
        LookupCase{"UntimedMoreThanHalfAPixelAway",
                   {{PRESS, UNTIMED, {100, 100}}},
                   PRESS,
                   0,
                   {51, 51},
                   std::nullopt},
        LookupCase{"UntimedAtAThirdOfAPixel",
                   {{PRESS, UNTIMED, {100, 100}}},
                   PRESS,
                   0,
                   {67, 67},
                   Point{100, 100},
                   1.5},
        LookupCase{"SynthesisedByQt", {}, MOVE, 3, {10, 10}, std::nullopt}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(LookupOrder, AnUntimedEventIsTakenOnceWithTheOnesBeforeIt) {
  NativePointerLog log;
  const PixelMapping doubled({0, 0}, 2);
  for (const Point p : {Point{101, 101}, Point{103, 103}, Point{101, 101}}) {
    log.add({MOVE, UNTIMED, p});
  }
  EXPECT_EQ(log.take(MOVE, 0, {52, 52}, doubled), (Point{103, 103}));
  // The first one went with it; the third is the one left at that position.
  EXPECT_EQ(log.take(MOVE, 0, {51, 51}, doubled), (Point{101, 101}));
  EXPECT_EQ(log.take(MOVE, 0, {51, 51}, doubled), std::nullopt);
}

TEST(LookupOrder, KeepsOnlyTheLatestEvents) {
  NativePointerLog log;
  for (std::uint64_t time = 0; time <= NativePointerLog::CAPACITY; ++time) {
    log.add({MOVE, time, {static_cast<int>(time), 0}});
  }
  const PixelMapping unscaled({0, 0}, 1);
  EXPECT_EQ(log.take(MOVE, 0, {0, 0}, unscaled), std::nullopt);
  EXPECT_EQ(log.take(MOVE, 1, {1, 0}, unscaled), (Point{1, 0}));
}

}  // namespace
}  // namespace folivex
