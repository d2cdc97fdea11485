#include "core/turn_watch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/errors.h"
#include "fake_desktop.h"
#include "support/test_images.h"

namespace folivex {
namespace {

using testing::FakeClock;
using testing::FakeDesktop;
using testing::patterned_screenshot;

constexpr WindowHandle WINDOW = 77;
constexpr Rect AREA{0, 0, 4, 3};
constexpr double SETTLE = TurnWatch::SETTLE_SECONDS;
constexpr double POLL = TurnWatch::POLL_SECONDS;

// The picture shown `t` seconds after the turn, as a seed of patterned_screenshot.
using Show = std::function<int(double t)>;

struct WatchCase {
  std::string name;
  Show show;
  double timeout;
  PageChange::Kind kind;
  int seed;         // of the shot given back, -1 for the picture of the last capture
  double at_least;  // seconds the wait takes at least
  double at_most;   // and at most
};

class NextPage : public ::testing::TestWithParam<WatchCase> {
 protected:
  NextPage() {
    desktop.screen = [this](const Rect& area) {
      capture_times.push_back(clock.now());
      return patterned_screenshot(area.width(), area.height(), show(clock.now() - turned));
    };
  }

  FakeClock clock;
  FakeDesktop desktop;
  CancelSignal cancel;
  TurnWatch watch{desktop, clock, cancel, WINDOW};
  const double turned = clock.now();
  Show show;
  std::vector<double> capture_times;
};

TEST_P(NextPage, GivesTheSettledPictureAndNothingBefore) {
  const WatchCase& c = GetParam();
  show = c.show;
  const Screenshot before = patterned_screenshot(4, 3, 0);

  const PageChange change = watch.next_page(AREA, before, c.timeout);

  EXPECT_EQ(change.kind, c.kind);
  const double took = clock.now() - turned;
  EXPECT_GE(took, c.at_least - 1e-9);
  EXPECT_LE(took, c.at_most + 1e-9);
  if (c.kind == PageChange::Kind::SETTLED || c.kind == PageChange::Kind::UNSETTLED) {
    ASSERT_TRUE(change.shot);
    const int seed = c.seed >= 0 ? c.seed : show(capture_times.back() - turned);
    EXPECT_TRUE(same_picture(*change.shot, patterned_screenshot(4, 3, seed)));
  } else {
    EXPECT_FALSE(change.shot);
  }
  // Never busy: every capture starts a poll interval after the one before, and each follows
  // the check that the window is in front.
  ASSERT_FALSE(capture_times.empty());
  EXPECT_GE(capture_times[0] - turned, POLL - 1e-9);
  for (std::size_t i = 1; i < capture_times.size(); ++i) {
    EXPECT_GE(capture_times[i] - capture_times[i - 1], POLL - 1e-9) << "capture " << i;
  }
  for (std::size_t i = 0; i < desktop.calls.size(); i += 2) {
    EXPECT_EQ(desktop.calls[i], "ensure_in_front 77");
    EXPECT_EQ(desktop.calls[i + 1], "capture");
  }
}

// Pages are seeds 0 (before the turn) and 1; 9 is a placeholder, 5 to 8 animation frames.
INSTANTIATE_TEST_SUITE_P(
    Pictures, NextPage,
    ::testing::Values(
        WatchCase{"DrawnAtOnce", [](double) { return 1; }, 1.0, PageChange::Kind::SETTLED, 1,
                  POLL + SETTLE, POLL + SETTLE + POLL},
        WatchCase{"DrawnLate", [](double s) { return s < 0.6 ? 0 : 1; }, 1.0,
                  PageChange::Kind::SETTLED, 1, 0.6 + SETTLE, 0.6 + SETTLE + 2 * POLL},
        WatchCase{"PlaceholderShorterThanTheSettleTime", [](double s) { return s < 0.15 ? 9 : 1; },
                  1.0, PageChange::Kind::SETTLED, 1, 0.15 + SETTLE, 0.15 + SETTLE + 2 * POLL},
        WatchCase{"AnimationFramesThenPage",
                  [](double s) { return s < 0.16 ? 5 + int(s / 0.04) : 1; }, 1.0,
                  PageChange::Kind::SETTLED, 1, 0.16 + SETTLE, 0.16 + SETTLE + 2 * POLL},
        WatchCase{"NeverChanges", [](double) { return 0; }, 1.0, PageChange::Kind::UNCHANGED, 0,
                  1.0, 1.0 + POLL},
        WatchCase{"NoTimeStillLooksOnce", [](double) { return 0; }, 0.0,
                  PageChange::Kind::UNCHANGED, 0, POLL, POLL},
        WatchCase{"ChangeJustBeforeTheEndGetsItsSettleTime",
                  [](double s) { return s < 0.95 ? 0 : 1; }, 1.0, PageChange::Kind::SETTLED, 1,
                  0.95 + SETTLE, 0.95 + SETTLE + 2 * POLL},
        WatchCase{"ChangeAfterTheEndIsNotWaitedFor", [](double s) { return s < 1.5 ? 0 : 1; }, 1.0,
                  PageChange::Kind::UNCHANGED, 0, 1.0, 1.0 + POLL},
        WatchCase{"BlinksForeverGivesTheLatest",
                  [](double s) { return 1 + int(std::floor(s / 0.1)) % 2; }, 1.0,
                  PageChange::Kind::UNSETTLED, -1, 1.0, 1.0 + 2 * POLL}),
    [](const auto& test) { return test.param.name; });

class Watch : public ::testing::Test {
 protected:
  FakeClock clock;
  FakeDesktop desktop;
  CancelSignal cancel;
  TurnWatch watch{desktop, clock, cancel, WINDOW};
};

TEST_F(Watch, CancelWhilePollingEndsTheWait) {
  desktop.hooks["capture#3"] = [this] { cancel.set(); };
  desktop.screen = [](const Rect&) { return patterned_screenshot(4, 3, 0); };
  const PageChange change = watch.next_page(AREA, patterned_screenshot(4, 3, 0), 60);
  EXPECT_EQ(change.kind, PageChange::Kind::CANCELLED);
  EXPECT_EQ(desktop.count_of("capture"), 3);
}

TEST_F(Watch, WindowThatLeavesTheFrontFailsThePollAtOnce) {
  desktop.failures["ensure_in_front#2"] = [] { throw RunTimeError("gone"); };
  desktop.screen = [](const Rect&) { return patterned_screenshot(4, 3, 0); };
  EXPECT_THROW(watch.next_page(AREA, patterned_screenshot(4, 3, 0), 60), RunTimeError);
  EXPECT_EQ(desktop.count_of("capture"), 1);
}

TEST_F(Watch, ShootChecksTheFrontFirst) {
  watch.shoot(AREA);
  EXPECT_THAT(desktop.calls, ::testing::ElementsAre("ensure_in_front 77", "capture"));
  desktop.failures["ensure_in_front#2"] = [] { throw RunTimeError("covered"); };
  EXPECT_THROW(watch.shoot(AREA), RunTimeError);
  EXPECT_EQ(desktop.count_of("capture"), 1);
}

TEST_F(Watch, PauseLooksForTheWindowInShortSlices) {
  EXPECT_FALSE(watch.pause(1.0));
  EXPECT_NEAR(clock.now() - 1000, 1.0, 1e-9);
  EXPECT_EQ(desktop.count_of("ensure_exists"), int(std::round(1.0 / POLL)));
  for (const double slice : clock.waits) EXPECT_LE(slice, POLL + 1e-9);
}

TEST_F(Watch, PauseEndsWithinASliceOfTheWindowClosing) {
  desktop.failures["ensure_exists#3"] = [] { throw RunTimeError("closed"); };
  EXPECT_THROW(watch.pause(3600), RunTimeError);
  EXPECT_LE(clock.now() - 1000, 3 * POLL + 1e-9);
}

TEST_F(Watch, PauseEndsOnCancelAndWaitsNotAtAllForNothing) {
  EXPECT_FALSE(watch.pause(0));
  EXPECT_FALSE(watch.pause(-1));
  EXPECT_TRUE(clock.waits.empty());
  desktop.hooks["ensure_exists#2"] = [this] { cancel.set(); };
  EXPECT_TRUE(watch.pause(std::numeric_limits<double>::infinity()));
  EXPECT_EQ(desktop.count_of("ensure_exists"), 2);
}

TEST(SamePicture, ComparesColoursOnly) {
  const Screenshot a = patterned_screenshot(5, 4, 1, PixelLayout::BGRX);
  Screenshot b = a;
  b.pixels[3] = 0xAB;  // the unused byte
  EXPECT_TRUE(same_picture(a, b));
  b.pixels[2 * 4 + 1] ^= 1;
  EXPECT_FALSE(same_picture(a, b));
  EXPECT_FALSE(same_picture(patterned_screenshot(5, 4, 1), patterned_screenshot(4, 5, 1)));
  EXPECT_TRUE(same_picture(patterned_screenshot(5, 4, 2), patterned_screenshot(5, 4, 2)));
  EXPECT_FALSE(same_picture(patterned_screenshot(5, 4, 2), patterned_screenshot(5, 4, 3)));
}

}  // namespace
}  // namespace folivex
