#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/clock.h"
#include "core/paths.h"
#include "fake_desktop.h"
#include "run/capture_service.h"
#include "support/temp_folder.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;
using test_support::FakeDesktop;
using test_support::FakeDocumentWriter;

constexpr WindowHandle WINDOW = 77;
const std::chrono::system_clock::time_point NOON =
    std::chrono::sys_days(std::chrono::year(2026) / 12 / 17) + std::chrono::hours(12);

class FixedWallClock : public WallClock {
 public:
  std::chrono::system_clock::time_point now() const override { return NOON; }
};

struct DirectionCase {
  std::string name;
  std::string method;
  std::string key;
  bool split;
  std::string order;
  bool right_to_left;
};

void PrintTo(const DirectionCase& c, std::ostream* out) {
  *out << c.name;
}

class CaptureDocumentInfo : public ::testing::Test {
 protected:
  DocumentInfo run(const DirectionCase& c) {
    const Settings s{.save_dir = path_to_utf8(folder / "out"),
                     .key = c.key,
                     .count = "2",
                     .interval = "0",
                     .split = c.split,
                     .split_order = c.order,
                     .coords = Rect{10, 20, 16, 24},
                     .input_method = c.method,
                     .click_point = Point{5, 5}};
    CancelSignal cancel;
    EXPECT_TRUE(service.run(CaptureRequest{s, WINDOW}, cancel, [](double) {}));
    EXPECT_EQ(writer.calls.size(), 1u);
    return writer.calls.empty() ? DocumentInfo{} : writer.calls[0].info;
  }

  test_support::TempFolder folder;
  FakeDesktop desktop;
  FakeDocumentWriter writer;
  FixedWallClock wall_clock;
  CaptureService service{desktop, writer, 0.0, steady_clock(), {}, nullptr, {}, wall_clock};
};

class CaptureDirection : public CaptureDocumentInfo,
                         public ::testing::WithParamInterface<DirectionCase> {};

// The split order, when there is one, is the book's own; otherwise the Left key says right to
// left and a click says nothing.
TEST_P(CaptureDirection, ReadingDirectionFollowsTheSplitOrderOrElseTheKey) {
  EXPECT_EQ(run(GetParam()).right_to_left, GetParam().right_to_left);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureDirection,
    ::testing::Values(
        DirectionCase{"LeftKey", METHOD_KEYBOARD, KEY_LEFT, false, SPLIT_RIGHT_TO_LEFT, true},
        DirectionCase{"RightKey", METHOD_KEYBOARD, KEY_RIGHT, false, SPLIT_RIGHT_TO_LEFT, false},
        DirectionCase{"ClickWithLeftKeyKept", METHOD_CLICK, KEY_LEFT, false, SPLIT_RIGHT_TO_LEFT,
                      false},
        DirectionCase{"SplitRightToLeftByClick", METHOD_CLICK, KEY_RIGHT, true, SPLIT_RIGHT_TO_LEFT,
                      true},
        DirectionCase{"SplitRightToLeftWithRightKey", METHOD_KEYBOARD, KEY_RIGHT, true,
                      SPLIT_RIGHT_TO_LEFT, true},
        DirectionCase{"SplitLeftToRightWithLeftKey", METHOD_KEYBOARD, KEY_LEFT, true,
                      SPLIT_LEFT_TO_RIGHT, false}),
    [](const auto& test) { return test.param.name; });

// A reader may show another title once its pages turn: the title is the one of the start.
TEST_F(CaptureDocumentInfo, TitleIsTheWindowsAtTheStartAndTheDateTheWallClocks) {
  desktop.title = "吾輩は猫である (上) - Reader";
  desktop.hooks["turn_page#1"] = [this] { desktop.title = "吾輩は猫である 2/300 - Reader"; };

  const DocumentInfo info =
      run(DirectionCase{"", METHOD_KEYBOARD, KEY_RIGHT, false, SPLIT_RIGHT_TO_LEFT, false});

  EXPECT_EQ(info.title, "吾輩は猫である (上) - Reader");
  EXPECT_EQ(info.created, NOON);
}

}  // namespace
}  // namespace folivex
