#include "run/turn_watch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "fake_desktop.h"
#include "support/test_images.h"

namespace folivex {
namespace {

using test_support::FakeClock;
using test_support::FakeDesktop;
using test_support::patterned_screenshot;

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

// Pages are seeds 0 (before the turn) and 1; 9 is a placeholder, 5 to 8 animation frames or a
// spinner. A timeout of 3 s lies past the floor of the wait for a change.
constexpr double FLOOR = TurnWatch::MIN_CHANGE_WAIT_SECONDS;
constexpr double RESTLESS = TurnWatch::RESTLESS_SECONDS;
constexpr double LONG = 3.0;
static_assert(LONG > FLOOR);

INSTANTIATE_TEST_SUITE_P(
    Pictures, NextPage,
    ::testing::Values(
        WatchCase{"DrawnAtOnce", [](double) { return 1; }, LONG, PageChange::Kind::SETTLED, 1,
                  POLL + SETTLE, POLL + SETTLE + POLL},
        WatchCase{"DrawnLate", [](double s) { return s < 0.6 ? 0 : 1; }, LONG,
                  PageChange::Kind::SETTLED, 1, 0.6 + SETTLE, 0.6 + SETTLE + 2 * POLL},
        WatchCase{"PlaceholderShorterThanTheSettleTime", [](double s) { return s < 0.15 ? 9 : 1; },
                  LONG, PageChange::Kind::SETTLED, 1, 0.15 + SETTLE, 0.15 + SETTLE + 2 * POLL},
        WatchCase{"AnimationFramesThenPage",
                  [](double s) { return s < 0.16 ? 5 + int(s / 0.04) : 1; }, LONG,
                  PageChange::Kind::SETTLED, 1, 0.16 + SETTLE, 0.16 + SETTLE + 2 * POLL},
        WatchCase{"NeverChanges", [](double) { return 0; }, LONG, PageChange::Kind::UNCHANGED, 0,
                  LONG, LONG + POLL},
        // Every change gets its settle time, also one that comes after the timeout.
        WatchCase{"SpinnerUntilDrawnPastTheTimeout",
                  [](double s) { return s < LONG + 0.5 ? 5 + int(s / 0.1) % 4 : 1; }, LONG,
                  PageChange::Kind::SETTLED, 1, LONG + 0.5 + SETTLE,
                  LONG + 0.5 + SETTLE + 2 * POLL},
        WatchCase{"SpinnerThenPageJustBeforeTheTimeout",
                  [](double s) {
                    return s < 0.05 ? 0 : s < LONG - 0.05 ? 5 + int(s / 0.1) % 4 : 1;
                  },
                  LONG, PageChange::Kind::SETTLED, 1, LONG - 0.05 + SETTLE,
                  LONG - 0.05 + SETTLE + 2 * POLL},
        WatchCase{"DrawnInStepsAcrossTheTimeout",
                  [](double s) {
                    return s < LONG - 0.1 ? 0 : s < LONG + 0.1 ? 6 : s < LONG + 0.25 ? 7 : 1;
                  },
                  LONG, PageChange::Kind::SETTLED, 1, LONG + 0.25 + SETTLE,
                  LONG + 0.25 + SETTLE + 2 * POLL},
        WatchCase{"ChangeAfterTheEndIsNotWaitedFor",
                  [](double s) { return s < LONG + 0.5 ? 0 : 1; }, LONG,
                  PageChange::Kind::UNCHANGED, 0, LONG, LONG + POLL},
        // A picture that goes back to the page before is no new page, however long it was away.
        WatchCase{"BouncesBackAtTheLastPage", [](double s) { return s >= 0.1 && s < 0.25 ? 5 : 0; },
                  LONG, PageChange::Kind::UNCHANGED, 0, LONG, LONG + POLL},
        WatchCase{"HighlightFadesBackPastTheTimeout",
                  [](double s) { return s < 0.1          ? 0
                                        : s < LONG + 1.0 ? 5 + int(s / 0.1) % 3
                                                         : 0; },
                  LONG, PageChange::Kind::UNCHANGED, 0, LONG + 1.0, LONG + 1.0 + 2 * POLL},
        WatchCase{"BouncesBackThenTurns",
                  [](double s) { return s < 0.1   ? 0
                                        : s < 0.2 ? 5
                                        : s < 1.0 ? 0
                                                  : 1; }, LONG,
                  PageChange::Kind::SETTLED, 1, 1.0 + SETTLE, 1.0 + SETTLE + 2 * POLL},
        WatchCase{"CaretBlinkingOnTheLastPage",
                  [](double s) { return int(std::floor(s / 0.1)) % 2 == 0 ? 0 : 8; }, LONG,
                  PageChange::Kind::UNCHANGED, 0, LONG, LONG + 0.1 + POLL},
        WatchCase{"BlinksForeverGivesTheLatest",
                  [](double s) { return 1 + int(std::floor(s / 0.1)) % 2; }, LONG,
                  PageChange::Kind::UNSETTLED, -1, LONG + RESTLESS, LONG + RESTLESS + 2 * POLL},
        // A short timeout, 0 included, still gives a slow viewer the floor to answer.
        WatchCase{"NoTimeStillWaitsTheFloor", [](double) { return 0; }, 0.0,
                  PageChange::Kind::UNCHANGED, 0, FLOOR, FLOOR + POLL},
        WatchCase{"NoTimeAndASlowViewer", [](double s) { return s < FLOOR - 0.5 ? 0 : 1; }, 0.0,
                  PageChange::Kind::SETTLED, 1, FLOOR - 0.5 + SETTLE,
                  FLOOR - 0.5 + SETTLE + 2 * POLL},
        WatchCase{"NeverStillWithNoTime", [](double s) { return 1 + int(std::floor(s / 0.1)) % 2; },
                  0.0, PageChange::Kind::UNSETTLED, -1, FLOOR + RESTLESS,
                  FLOOR + RESTLESS + 2 * POLL}),
    [](const auto& test) { return test.param.name; });

// Pictures of a page large enough for a caret: seeds as patterned_screenshot, BLANK and GREY
// one colour each, SPECKS white with a few stray pixels, CARET + seed that page with a caret.
constexpr Rect PAGE_AREA{0, 0, 64, 48};
constexpr int BLANK = 100;
constexpr int GREY = 101;
constexpr int SPECKS = 102;
constexpr int CARET = 1000;

Screenshot page_picture(int seed) {
  const int w = PAGE_AREA.width();
  const int h = PAGE_AREA.height();
  if (seed >= CARET) {
    Screenshot shot = patterned_screenshot(w, h, seed - CARET);
    for (int y = 10; y < 16; ++y) {
      for (int x = 30; x < 32; ++x) {
        for (int c = 0; c < 3; ++c) shot.pixels[(std::size_t(y) * w + x) * 3 + c] = 0;
      }
    }
    return shot;
  }
  if (seed < BLANK) return patterned_screenshot(w, h, seed);
  const std::uint8_t level = seed == GREY ? 0x80 : 0xFF;
  Screenshot shot{w, h, PixelLayout::RGB, std::vector<std::uint8_t>(std::size_t(w) * h * 3, level)};
  if (seed == SPECKS) {
    for (const std::size_t pixel : {5u, 700u, 2000u}) shot.pixels[pixel * 3] = 0;
  }
  return shot;
}

struct DoubtCase {
  std::string name;
  int before;  // the page before the turn
  Show show;
  double timeout;
  PageChange::Kind kind;
  int seed;  // of the shot given back
  double at_least;
  double at_most;
};

class NextPageDoubt : public ::testing::TestWithParam<DoubtCase> {
 protected:
  FakeClock clock;
  FakeDesktop desktop;
  CancelSignal cancel;
  TurnWatch watch{desktop, clock, cancel, WINDOW};
};

// A blank picture after a page, or one that differs from it by a caret only, is the page only
// if it still holds when the wait for the first change is over.
TEST_P(NextPageDoubt, TakesADoubtfulPictureOnlyAtTheEndOfTheWait) {
  const DoubtCase& c = GetParam();
  const double turned = clock.now();
  desktop.screen = [&](const Rect&) { return page_picture(c.show(clock.now() - turned)); };

  const PageChange change = watch.next_page(PAGE_AREA, page_picture(c.before), c.timeout);

  EXPECT_EQ(change.kind, c.kind);
  EXPECT_GE(clock.now() - turned, c.at_least - 1e-9);
  EXPECT_LE(clock.now() - turned, c.at_most + 1e-9);
  if (c.kind == PageChange::Kind::SETTLED) {
    ASSERT_TRUE(change.shot);
    EXPECT_TRUE(same_picture(*change.shot, page_picture(c.seed)));
  } else {
    EXPECT_FALSE(change.shot);
  }
}

// The caret blinks at Windows' default of 530 ms, longer than the settle time.
constexpr double BLINK = 0.53;
int blinking(double s, int page) {
  return int(std::floor(s / BLINK)) % 2 == 0 ? page : CARET + page;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, NextPageDoubt,
    ::testing::Values(
        DoubtCase{"BlankWhileTheViewerLaysOut", 0,
                  [](double s) { return s < 0.05  ? 0
                                        : s < 0.6 ? BLANK
                                                  : 1; }, LONG,
                  PageChange::Kind::SETTLED, 1, 0.6 + SETTLE, 0.6 + SETTLE + 2 * POLL},
        DoubtCase{"BlankUntilJustBeforeTheEndOfTheWait", 0,
                  [](double s) { return s < LONG - 0.1 ? BLANK : 1; }, LONG,
                  PageChange::Kind::SETTLED, 1, LONG - 0.1 + SETTLE,
                  LONG - 0.1 + SETTLE + 2 * POLL},
        DoubtCase{"BlankPageOfTheBook", 0, [](double s) { return s < 0.1 ? 0 : BLANK; }, LONG,
                  PageChange::Kind::SETTLED, BLANK, LONG, LONG + POLL},
        DoubtCase{"BlankPageWithStrayPixels", 0, [](double s) { return s < 0.1 ? 0 : SPECKS; },
                  LONG, PageChange::Kind::SETTLED, SPECKS, LONG, LONG + POLL},
        DoubtCase{"BlankPageAtNoTimeWaitsTheFloor", 0, [](double) { return BLANK; }, 0.0,
                  PageChange::Kind::SETTLED, BLANK, FLOOR, FLOOR + POLL},
        // A blank page after a blank page in another colour is no doubt.
        DoubtCase{"BlankAfterBlank", BLANK, [](double s) { return s < 0.1 ? BLANK : GREY; }, LONG,
                  PageChange::Kind::SETTLED, GREY, 0.1 + SETTLE, 0.1 + SETTLE + 2 * POLL},
        DoubtCase{"CaretBlinkingAtTheLastPage", 0, [](double s) { return blinking(s, 0); }, LONG,
                  PageChange::Kind::UNCHANGED, 0, LONG, LONG + POLL},
        DoubtCase{"CaretBlinkingFromBeforeTheTurn", CARET, [](double s) { return blinking(s, 0); },
                  LONG, PageChange::Kind::UNCHANGED, 0, LONG, LONG + POLL},
        DoubtCase{"CaretBlinksThenThePageTurns", 0,
                  [](double s) { return s < 1.2 ? blinking(s, 0) : blinking(s - 1.2, 1); }, LONG,
                  PageChange::Kind::SETTLED, 1, 1.2 + SETTLE, 1.2 + SETTLE + 2 * POLL},
        // Two pages alike but for their numbers: the next one is taken, later.
        DoubtCase{"PageThatDiffersByACaretSizedArea", 0,
                  [](double s) { return s < 0.1 ? 0 : CARET; }, LONG, PageChange::Kind::SETTLED,
                  CARET, LONG, LONG + POLL}),
    [](const auto& test) { return test.param.name; });

// A book whose pages are drawn in `stages` steps `gap` seconds apart, from 0.1 s after each
// turn, and then stand still. Gives what each turn's wait took.
struct StagedBook {
  double gap;
  int stages = 2;

  // Seed of what is shown `s` after the turn to `page` (from 1): 10 * page + the stage drawn.
  int at(double s, int page) const {
    if (s < 0.1) return 10 * (page - 1) + stages;
    return 10 * page + std::min(stages, 1 + int((s - 0.1) / gap));
  }
};

struct StageRun {
  std::vector<PageChange> pages;
  std::vector<double> took;
  std::vector<double> settle;  // settle_seconds() after each turn
};

StageRun turn_through(const StagedBook& book, int turns, double first_settle) {
  FakeClock clock;
  FakeDesktop desktop;
  CancelSignal cancel;
  TurnWatch watch{desktop, clock, cancel, WINDOW, first_settle};
  StageRun run;
  Screenshot before = patterned_screenshot(4, 3, book.stages);
  for (int page = 1; page <= turns; ++page) {
    const double turned = clock.now();
    desktop.screen = [&](const Rect& area) {
      return patterned_screenshot(area.width(), area.height(), book.at(clock.now() - turned, page));
    };
    run.pages.push_back(watch.next_page(AREA, before, LONG));
    run.took.push_back(clock.now() - turned);
    run.settle.push_back(watch.settle_seconds());
    if (run.pages.back().shot) before = *run.pages.back().shot;
  }
  return run;
}

void expect_whole_pages(const StagedBook& book, const StageRun& run) {
  for (std::size_t i = 0; i < run.pages.size(); ++i) {
    ASSERT_EQ(run.pages[i].kind, PageChange::Kind::SETTLED) << "turn " << i + 1;
    EXPECT_TRUE(
        same_picture(*run.pages[i].shot, patterned_screenshot(4, 3, 10 * int(i + 1) + book.stages)))
        << "turn " << i + 1;
  }
}

// Stages further apart than the settle time: the run's first turn waits long enough to see
// them, and every later turn waits for them too.
TEST(DrawnInStages, StagesFurtherApartThanTheSettleTimeAreWaitedOut) {
  const StagedBook book{0.25};
  const StageRun run = turn_through(book, 5, TurnWatch::FIRST_SETTLE_SECONDS);
  expect_whole_pages(book, run);
  for (const double settle : run.settle) {
    EXPECT_DOUBLE_EQ(settle, TurnWatch::MAX_SETTLE_SECONDS);
  }
}

// Stages a little closer than the settle time are seen at once and make it grow, so that a
// slower drawing of the same kind later on is still waited out.
TEST(DrawnInStages, StagesCloseToTheSettleTimeRaiseIt) {
  const StageRun run = turn_through(StagedBook{0.15}, 1, SETTLE);
  expect_whole_pages(StagedBook{0.15}, run);
  EXPECT_GE(run.settle[0], 2 * 0.15 - 1e-9);
  EXPECT_LE(run.settle[0], 2 * (0.15 + POLL) + 1e-9);
}

// A viewer that draws at once keeps the settle time, and costs no more than before after the
// first turn, whose longer settle time is spent once.
TEST(DrawnInStages, DrawnAtOnceKeepsThePace) {
  const StageRun run = turn_through(StagedBook{1.0, 1}, 5, TurnWatch::FIRST_SETTLE_SECONDS);
  expect_whole_pages(StagedBook{1.0, 1}, run);
  EXPECT_LE(run.took[0], 0.1 + TurnWatch::FIRST_SETTLE_SECONDS + 2 * POLL + 1e-9);
  for (std::size_t i = 0; i < run.settle.size(); ++i) {
    EXPECT_DOUBLE_EQ(run.settle[i], SETTLE) << "turn " << i + 1;
    if (i > 0) {
      EXPECT_LE(run.took[i], 0.1 + SETTLE + 2 * POLL + 1e-9) << "turn " << i + 1;
    }
  }
}

// A blinking caret on a drawn page or a blank placeholder is no stage of a drawing.
TEST(DrawnInStages, CaretAndBlankAreNoStages) {
  FakeClock clock;
  FakeDesktop desktop;
  CancelSignal cancel;
  TurnWatch watch{desktop, clock, cancel, WINDOW};
  const double turned = clock.now();
  // Blank until the page is drawn at 0.5 s; a caret appears on it 0.12 s later. Both pauses
  // would raise the settle time if they counted as stages.
  desktop.screen = [&](const Rect&) {
    const double s = clock.now() - turned;
    return page_picture(s < 0.5 ? BLANK : s < 0.62 ? 1 : CARET + 1);
  };
  const PageChange change = watch.next_page(PAGE_AREA, page_picture(0), LONG);
  EXPECT_EQ(change.kind, PageChange::Kind::SETTLED);
  EXPECT_DOUBLE_EQ(watch.settle_seconds(), SETTLE);
}

class Watch : public ::testing::Test {
 protected:
  FakeClock clock;
  FakeDesktop desktop;
  CancelSignal cancel;
  TurnWatch watch{desktop, clock, cancel, WINDOW};
};

// A rectangle that takes longer to capture than the poll interval is still not captured back
// to back: the pause counts from the end of the look before.
TEST_F(Watch, SlowCapturesStillPauseBetweenLooks) {
  std::vector<std::pair<double, double>> looks;  // start and end of each capture
  desktop.screen = [&](const Rect&) {
    const double start = clock.now();
    clock.advance(0.08);
    looks.emplace_back(start, clock.now());
    return patterned_screenshot(4, 3, looks.size() < 5 ? 0 : 1);
  };
  const PageChange change = watch.next_page(AREA, patterned_screenshot(4, 3, 0), 3.0);
  EXPECT_EQ(change.kind, PageChange::Kind::SETTLED);
  ASSERT_GE(looks.size(), 3u);
  for (std::size_t i = 1; i < looks.size(); ++i) {
    EXPECT_GE(looks[i].first - looks[i - 1].second, POLL - 1e-9) << "capture " << i;
  }
}

struct StillCase {
  std::string name;
  Show show;  // from the call on
  PageChange::Kind kind;
  int seed;  // of the shot given back, -1 for the picture of the last capture
  double at_least;
  double at_most;
};

class StillPage : public Watch, public ::testing::WithParamInterface<StillCase> {};

// The first page: looked at at once, taken once it holds still.
TEST_P(StillPage, GivesThePictureOnceItHoldsStill) {
  const StillCase& c = GetParam();
  const double called = clock.now();
  std::vector<double> capture_times;
  desktop.screen = [&](const Rect& area) {
    capture_times.push_back(clock.now() - called);
    return patterned_screenshot(area.width(), area.height(), c.show(clock.now() - called));
  };
  const PageChange change = watch.still_page(AREA, 1.0);
  EXPECT_EQ(change.kind, c.kind);
  EXPECT_GE(clock.now() - called, c.at_least - 1e-9);
  EXPECT_LE(clock.now() - called, c.at_most + 1e-9);
  ASSERT_TRUE(change.shot);
  const int seed = c.seed >= 0 ? c.seed : c.show(capture_times.back());
  EXPECT_TRUE(same_picture(*change.shot, patterned_screenshot(4, 3, seed)));
  EXPECT_EQ(capture_times.at(0), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, StillPage,
    ::testing::Values(
        StillCase{"AlreadyStill", [](double) { return 1; }, PageChange::Kind::SETTLED, 1, SETTLE,
                  SETTLE + POLL},
        StillCase{"ControlsFadingOut", [](double s) { return s < 0.5 ? 5 + int(s / 0.1) : 1; },
                  PageChange::Kind::SETTLED, 1, 0.5 + SETTLE, 0.5 + SETTLE + 2 * POLL},
        // The limit is that of a page after a turn with the same timeout, the floor included.
        StillCase{"NeverStill", [](double s) { return 1 + int(std::floor(s / 0.1)) % 2; },
                  PageChange::Kind::UNSETTLED, -1, FLOOR + RESTLESS, FLOOR + RESTLESS + 2 * POLL}),
    [](const auto& test) { return test.param.name; });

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
  // The sample that is compared first must not tell them apart either.
  EXPECT_EQ(sample_checksum(a), sample_checksum(b));
  b.pixels[2 * 4 + 1] ^= 1;
  EXPECT_FALSE(same_picture(a, b));
  EXPECT_FALSE(same_picture(patterned_screenshot(5, 4, 1), patterned_screenshot(4, 5, 1)));
  EXPECT_TRUE(same_picture(patterned_screenshot(5, 4, 2), patterned_screenshot(5, 4, 2)));
  EXPECT_FALSE(same_picture(patterned_screenshot(5, 4, 2), patterned_screenshot(5, 4, 3)));
}

}  // namespace
}  // namespace folivex
