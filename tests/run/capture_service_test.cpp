#include "run/capture_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <regex>

#include "core/errors.h"
#include "core/paths.h"
#include "fake_desktop.h"
#include "images/image_library.h"
#include "images/module_loader.h"
#include "run/capture_folder.h"
#include "run/turn_watch.h"
#include "support/expect_throw.h"
#include "support/temp_folder.h"
#include "support/test_images.h"
#include "support/vips_images.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;
using test_support::FakeDesktop;
using test_support::FakeDocumentWriter;
using test_support::rgb_pixels;
using test_support::rgb_region;
using ::testing::ElementsAre;
using ::testing::Optional;
using ::testing::StartsWith;

constexpr WindowHandle WINDOW = 77;

class CaptureRun : public ::testing::Test {
 protected:
  Settings settings(const std::string& count, int width = 6, int height = 4) const {
    return Settings{.save_dir = fs::path(folder.path() / "out").string(),
                    .key = "Right",
                    .count = count,
                    .interval = "0",
                    .coords = Rect{10, 20, 10 + width, 20 + height},
                    .input_method = "keyboard"};
  }

  std::optional<CaptureResult> run_full(const Settings& s) {
    return service.run(CaptureRequest{s, WINDOW}, cancel,
                       [this](double percent) { progress.push_back(percent); });
  }

  std::optional<fs::path> run(const Settings& s) {
    const std::optional<CaptureResult> result = run_full(s);
    if (!result) return std::nullopt;
    return result->pdf;
  }

  std::vector<fs::path> capture_folders() const {
    std::vector<fs::path> found;
    if (!fs::exists(folder / "out")) return found;
    for (const auto& entry : fs::directory_iterator(folder / "out")) {
      if (entry.is_directory()) found.push_back(entry.path());
    }
    return found;
  }

  std::vector<std::string> page_names() const {
    std::vector<std::string> names;
    for (const auto& capture : capture_folders()) {
      for (const auto& entry : fs::directory_iterator(capture)) {
        names.push_back(entry.path().filename().string());
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  test_support::TempFolder folder;
  FakeDesktop desktop;
  FakeDocumentWriter writer;
  std::vector<std::string> warnings;
  std::vector<std::string> questions;
  bool answer = false;
  CaptureService service{desktop,
                         writer,
                         0.0,
                         steady_clock(),
                         [this](const std::string& text) { warnings.push_back(text); },
                         nullptr,
                         {},
                         system_wall_clock(),
                         [this](const std::string& question) {
                           questions.push_back(question);
                           return answer;
                         }};
  CancelSignal cancel;
  std::vector<double> progress;
};

// One expected page: which shot it comes from and which columns of it.
struct PageSource {
  int shot;
  int left;
  int width;
};

struct ShotCase {
  std::string name;
  std::string count;
  bool split;
  std::string order;
  int width;
  PixelLayout layout;
  std::vector<PageSource> pages;
  std::vector<double> progress;
};

class CaptureRunShots : public CaptureRun, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(CaptureRunShots, SavesEachPageFromTheRightHalfOfTheRightShot) {
  const ShotCase& c = GetParam();
  Settings s = settings(c.count, c.width);
  s.split = c.split;
  s.split_order = c.order;
  desktop.layout = c.layout;

  const std::optional<fs::path> result = run(s);

  ASSERT_EQ(result, folder / "out" / "cap_output.pdf");
  const int shots = int(c.progress.size());
  EXPECT_EQ(desktop.count_of("capture"), shots);
  EXPECT_EQ(desktop.count_of("turn_page"), shots - 1);
  ASSERT_EQ(progress.size(), c.progress.size());
  for (size_t i = 0; i < progress.size(); ++i) EXPECT_DOUBLE_EQ(progress[i], c.progress[i]);
  EXPECT_EQ(progress.back(), 100.0);

  ASSERT_EQ(capture_folders().size(), 1u);
  ASSERT_EQ(writer.calls.size(), 1u);
  const auto& files = writer.calls[0].files;
  ASSERT_EQ(files.size(), c.pages.size());
  for (size_t i = 0; i < files.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "cap_%04zu.png", i + 1);
    EXPECT_EQ(files[i], capture_folders()[0] / name);
    int width = 0;
    int height = 0;
    const auto pixels = rgb_pixels(files[i], &width, &height);
    const PageSource& source = c.pages[i];
    EXPECT_EQ(width, source.width) << name;
    EXPECT_EQ(height, 4) << name;
    EXPECT_EQ(pixels,
              rgb_region(test_support::patterned_screenshot(c.width, 4, source.shot, c.layout),
                         source.left, source.width))
        << name;
  }
}

const std::string R2L = "右→左";
const std::string L2R = "左→右";
constexpr double THIRD = 100.0 / 3;

INSTANTIATE_TEST_SUITE_P(
    Shots, CaptureRunShots,
    ::testing::Values(
        ShotCase{"ThreeWhole",
                 "3",
                 false,
                 R2L,
                 6,
                 PixelLayout::RGB,
                 {{0, 0, 6}, {1, 0, 6}, {2, 0, 6}},
                 {1 / 3.0 * 100, 2 / 3.0 * 100, 100}},
        ShotCase{"ThreeRightToLeft",
                 "3",
                 true,
                 R2L,
                 6,
                 PixelLayout::RGB,
                 {{0, 3, 3}, {0, 0, 3}, {1, 3, 3}},
                 {50, 100}},
        ShotCase{"ThreeLeftToRight",
                 "3",
                 true,
                 L2R,
                 6,
                 PixelLayout::BGRX,
                 {{0, 0, 3}, {0, 3, 3}, {1, 0, 3}},
                 {50, 100}},
        ShotCase{"OneSplit", "1", true, R2L, 6, PixelLayout::RGB, {{0, 3, 3}}, {100}},
        ShotCase{"FourSplit",
                 "4",
                 true,
                 L2R,
                 6,
                 PixelLayout::RGB,
                 {{0, 0, 3}, {0, 3, 3}, {1, 0, 3}, {1, 3, 3}},
                 {50, 100}},
        ShotCase{
            "OddWidthSplit", "2", true, L2R, 5, PixelLayout::BGRX, {{0, 0, 2}, {0, 2, 3}}, {100}},
        ShotCase{"OddWidthRightFirst",
                 "2",
                 true,
                 R2L,
                 5,
                 PixelLayout::RGB,
                 {{0, 2, 3}, {0, 0, 2}},
                 {100}}),
    [](const auto& test) { return test.param.name; });

TEST_F(CaptureRun, CallsTheDesktopInOrderAndUnwatchesLast) {
  Settings s = settings("2");
  run(s);
  EXPECT_THAT(desktop.calls, ElementsAre("screen_dpi", "watch_cancel", "activate 77",
                                         "ensure_in_front 77", "capture", "turn_page 77",
                                         "ensure_in_front 77", "capture", "unwatch_cancel 42"));
  ASSERT_EQ(desktop.turn_settings.size(), 1u);
  EXPECT_EQ(desktop.turn_settings[0], s);
  ASSERT_EQ(writer.calls.size(), 1u);
  EXPECT_EQ(writer.calls[0].destination, folder / "out" / "cap_output.pdf");
  EXPECT_EQ(writer.calls[0].cover, std::nullopt);
  EXPECT_EQ(writer.calls[0].cancel, &cancel);
}

// The pages keep the size they had on the screen; a screen that tells no density, or one no
// screen has, counts as 96 dpi.
TEST_F(CaptureRun, HandsTheScreensDensityToTheWriter) {
  struct Case {
    std::optional<double> reported;
    double handed;
  };
  const Case cases[] = {
      {144.0, 144.0}, {96.0, 96.0},
      {120.5, 120.5}, {std::nullopt, 96.0},
      {0.0, 96.0},    {-144.0, 96.0},
      {1e6, 96.0},    {std::numeric_limits<double>::quiet_NaN(), 96.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported ? std::to_string(*c.reported) : "none");
    desktop.dpi = c.reported;
    writer.calls.clear();
    ASSERT_TRUE(run(settings("1")));
    ASSERT_EQ(writer.calls.size(), 1u);
    EXPECT_EQ(writer.calls[0].screen_dpi, c.handed);
  }
}

TEST_F(CaptureRun, WaitsASecondAfterActivatingByDefault) {
  CaptureService patient(desktop, writer);
  std::chrono::steady_clock::time_point activated;
  std::chrono::steady_clock::time_point captured;
  desktop.hooks["activate#1"] = [&] { activated = std::chrono::steady_clock::now(); };
  desktop.hooks["capture#1"] = [&] { captured = std::chrono::steady_clock::now(); };
  patient.run(CaptureRequest{settings("1"), WINDOW}, cancel, [](double) {});
  EXPECT_GE(captured - activated, std::chrono::seconds(1));
}

// The second after activating passes on the run's clock, and a viewer closed meanwhile ends the
// run within a slice of it, before anything is captured.
TEST_F(CaptureRun, TheWaitAfterActivatingIsOneOfTheRunsWaits) {
  test_support::FakeClock clock;
  CaptureService patient(desktop, writer, 1.0, clock);
  double captured = 0;
  desktop.hooks["capture#1"] = [&] { captured = clock.now() - 1000; };
  ASSERT_TRUE(patient.run(CaptureRequest{settings("1"), WINDOW}, cancel, [](double) {}));
  EXPECT_NEAR(captured, 1.0, 1e-9);

  FakeDesktop closing;
  CaptureService closed(closing, writer, 1.0, clock);
  const double before = clock.now();
  closing.failures["ensure_exists#3"] = [] { throw RunTimeError("closed"); };
  EXPECT_THROW(closed.run(CaptureRequest{settings("1"), WINDOW}, cancel, [](double) {}),
               RunTimeError);
  EXPECT_LE(clock.now() - before, 3 * TurnWatch::POLL_SECONDS + 1e-9);
  EXPECT_EQ(closing.count_of("capture"), 0);
  EXPECT_EQ(closing.calls.back(), "unwatch_cancel 42");
}

TEST_F(CaptureRun, TwoRunsInOneSecondGetTwoFolders) {
  run(settings("1"));
  run(settings("1"));
  const auto folders = capture_folders();
  ASSERT_EQ(folders.size(), 2u);
  const std::regex name(R"(captures_\d{8}_\d{6}_.+)");
  for (const auto& f : folders) EXPECT_TRUE(std::regex_match(f.filename().string(), name)) << f;
  EXPECT_EQ(page_names(), (std::vector<std::string>{"cap_0001.png", "cap_0001.png"}));
}

TEST_F(CaptureRun, InvalidRequestCreatesNothingAndInstallsNoHook) {
  Settings s = settings("0");
  EXPECT_THROW_MSG(run(s), InvalidValueError, "ページ数は1以上、間隔は0以上の有限値にしてください");
  EXPECT_THROW(service.run(CaptureRequest{settings("1"), 0}, cancel, [](double) {}),
               InvalidValueError);
  EXPECT_FALSE(fs::exists(folder / "out"));
  EXPECT_TRUE(desktop.calls.empty());
}

TEST_F(CaptureRun, OutputFolderThatIsAFileFailsBeforeTheHook) {
  test_support::write_bytes(folder / "out", "a file");
  EXPECT_THROW(run(settings("1")), FileSystemError);
  EXPECT_THAT(desktop.calls, ElementsAre("screen_dpi"));
}

TEST_F(CaptureRun, CreatesMissingParentsOfTheOutputFolder) {
  Settings s = settings("1");
  s.save_dir = (folder / "a" / "b" / "c").string();
  EXPECT_EQ(run(s), folder / "a" / "b" / "c" / "cap_output.pdf");
}

struct CancelCase {
  std::string name;
  std::function<void(FakeDesktop&, CancelSignal&)> arrange;
  bool capture_folder;
  std::vector<std::string> pages;
  int captures;
  int turns;
};

class CaptureRunCancel : public CaptureRun, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CaptureRunCancel, StopsAtTheNextCancelPointKeepingThePagesSoFar) {
  const CancelCase& c = GetParam();
  c.arrange(desktop, cancel);
  Settings s = settings("4");
  s.interval = "1e300";  // a wait that only a cancel can end

  EXPECT_EQ(run(s), std::nullopt);

  EXPECT_EQ(capture_folders().size(), c.capture_folder ? 1u : 0u);
  EXPECT_EQ(page_names(), c.pages);
  EXPECT_EQ(desktop.count_of("capture"), c.captures);
  EXPECT_EQ(desktop.count_of("turn_page"), c.turns);
  EXPECT_EQ(desktop.count_of("activate"), 1);
  EXPECT_EQ(desktop.count_of("watch_cancel"), 1);
  EXPECT_EQ(desktop.calls.back(), "unwatch_cancel 42");
  EXPECT_TRUE(writer.calls.empty());
  // Pages are written while the page turns: a run that stops is back only once they are whole.
  for (const std::string& name : c.pages) {
    EXPECT_EQ(rgb_pixels(capture_folders().at(0) / name),
              rgb_region(test_support::patterned_screenshot(6, 4, 0), 0, 6))
        << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Points, CaptureRunCancel,
    ::testing::Values(
        CancelCase{"AlreadySet", [](FakeDesktop&, CancelSignal& c) { c.set(); }, false, {}, 0, 0},
        CancelCase{"EscDuringActivation",
                   [](FakeDesktop& d, CancelSignal&) {
                     d.hooks["activate#1"] = [&d] { d.press_escape(); };
                   },
                   false,
                   {},
                   0,
                   0},
        CancelCase{
            "DuringFirstCapture",
            [](FakeDesktop& d, CancelSignal& c) { d.hooks["capture#1"] = [&c] { c.set(); }; },
            true,
            {"cap_0001.png"},
            1,
            0},
        CancelCase{"EscDuringFirstTurn",
                   [](FakeDesktop& d, CancelSignal&) {
                     d.hooks["turn_page#1"] = [&d] { d.press_escape(); };
                   },
                   true,
                   {"cap_0001.png"},
                   1,
                   1}),
    [](const auto& test) { return test.param.name; });

TEST_F(CaptureRun, CancelFoundByTheWriterEndsWithoutAResult) {
  writer.result = [](const FakeDocumentWriter::Call&) { return std::nullopt; };
  EXPECT_EQ(run(settings("2")), std::nullopt);
  EXPECT_EQ(page_names(), (std::vector<std::string>{"cap_0001.png", "cap_0002.png"}));
  EXPECT_EQ(desktop.calls.back(), "unwatch_cancel 42");
}

struct FailureCase {
  std::string name;
  std::string failing_call;  // operation#n of the fake
  std::vector<std::string> pages;
  bool hook_removed;
};

class CaptureRunFailure : public CaptureRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CaptureRunFailure, PassesTheFailureOutWithTheHookRemovedAndPagesKept) {
  const FailureCase& c = GetParam();
  desktop.failures[c.failing_call] = [] { throw RunTimeError("desktop says no"); };
  EXPECT_THROW_MSG(run(settings("3")), RunTimeError, "desktop says no");
  EXPECT_EQ(page_names(), c.pages);
  EXPECT_EQ(desktop.count_of("unwatch_cancel"), c.hook_removed ? 1 : 0);
  if (c.hook_removed) {
    EXPECT_EQ(desktop.calls.back(), "unwatch_cancel 42");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CaptureRunFailure,
    ::testing::Values(FailureCase{"Watch", "watch_cancel#1", {}, false},
                      FailureCase{"Activate", "activate#1", {}, true},
                      FailureCase{"SecondCapture", "capture#2", {"cap_0001.png"}, true},
                      FailureCase{
                          "SecondTurn", "turn_page#2", {"cap_0001.png", "cap_0002.png"}, true},
                      FailureCase{"UnwatchAfterPublishing",
                                  "unwatch_cancel#1",
                                  {"cap_0001.png", "cap_0002.png", "cap_0003.png"},
                                  false}),
    [](const auto& test) { return test.param.name; });

TEST_F(CaptureRun, FailingProgressCallbackPassesOut) {
  EXPECT_THROW(service.run(CaptureRequest{settings("2"), WINDOW}, cancel,
                           [](double) { throw std::runtime_error("listener failed"); }),
               std::runtime_error);
  EXPECT_EQ(page_names(), std::vector<std::string>{"cap_0001.png"});
  EXPECT_EQ(desktop.calls.back(), "unwatch_cancel 42");
}

TEST_F(CaptureRun, PageThatCannotBeSavedIsAFileSystemError) {
  // A folder named like the first page stops the save.
  desktop.hooks["capture#1"] = [this] {
    fs::create_directory(capture_folders().at(0) / "cap_0001.png");
  };
  EXPECT_THROW(run(settings("2")), FileSystemError);
  EXPECT_EQ(desktop.calls.back(), "unwatch_cancel 42");
}

// A white picture of `area`.
Screenshot blank_screenshot(const Rect& area) {
  const auto width = static_cast<int>(area.width());
  const auto height = static_cast<int>(area.height());
  return Screenshot{width, height, PixelLayout::RGB,
                    std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 3, 0xFF)};
}

// A viewer's book as the fake desktop shows it: page k (seed k) is drawn `delay` seconds
// after the turn to it, until then the page before stays, or a spinner turns; turning past the
// last page does nothing, or shows a glimpse of a page that is not there. The window may
// still be being restored for a while when the run starts.
struct FakeBook {
  test_support::FakeClock& clock;
  int length;
  double delay = 0.2;
  bool spinner = false;
  bool bounces = false;
  double restored_after = 0;
  bool blank_while_drawing = false;  // the page is cleared at the turn instead of staying
  int blank_page = -1;               // a page of the book that is blank
  int page = 0;
  double turned_at = -1e9;
  double bounced_at = -1e9;
  double opened_at = clock.now();

  void turn() {
    if (page + 1 >= length) {
      bounced_at = clock.now();
      return;
    }
    ++page;
    turned_at = clock.now();
  }
  Screenshot show(const Rect& area) const {
    const double now = clock.now();
    int seed = page;
    if (now - opened_at < restored_after) {
      seed = 70 + int((now - opened_at) / 0.1);
    } else if (bounces && now - bounced_at < 0.1) {
      seed = 99;
    } else if (now - turned_at < delay) {
      if (blank_while_drawing) return blank_screenshot(area);
      seed = spinner ? 90 + int((now - turned_at) / 0.1) % 4 : page - 1;
    }
    if (seed == blank_page) return blank_screenshot(area);
    return test_support::patterned_screenshot(area.width(), area.height(), seed);
  }
};

// Runs against a FakeBook on a clock that only moves in waits.
class WaitingRun : public CaptureRun {
 protected:
  void SetUp() override {
    desktop.hooks["turn_page"] = [this] { book.turn(); };
    desktop.screen = [this](const Rect& area) { return book.show(area); };
  }

  std::optional<CaptureResult> run_waiting(Settings s) {
    s.wait_for_change = true;
    s.interval = "2";
    return waiting.run(CaptureRequest{s, WINDOW}, cancel,
                       [this](double percent) { progress.push_back(percent); });
  }

  test_support::FakeClock clock;
  FakeBook book{clock, 3};
  CaptureService waiting{desktop, writer, 0.0, clock,
                         [this](const std::string& text) { warnings.push_back(text); }};
};

struct BookCase {
  std::string name;
  int length;  // of the book
  std::string count;
  bool split;
  std::size_t pages;
  bool book_ended;
  int turns;
  double delay = 0.2;  // of the book's drawing
  bool spinner = false;
  bool bounces = false;
  double restored_after = 0;
};

class WaitingRunBooks : public WaitingRun, public ::testing::WithParamInterface<BookCase> {};

TEST_P(WaitingRunBooks, TakesEachPageOnceAndStopsWhereTheBookEnds) {
  const BookCase& c = GetParam();
  book.length = c.length;
  book.delay = c.delay;
  book.spinner = c.spinner;
  book.bounces = c.bounces;
  book.restored_after = c.restored_after;
  Settings s = settings(c.count);
  s.split = c.split;

  const std::optional<CaptureResult> result = run_waiting(s);

  ASSERT_TRUE(result);
  EXPECT_EQ(*result, (CaptureResult{folder / "out" / "cap_output.pdf", c.pages, c.book_ended}));
  EXPECT_EQ(desktop.count_of("turn_page"), c.turns);
  ASSERT_EQ(writer.calls.size(), 1u);
  ASSERT_EQ(writer.calls[0].files.size(), c.pages);
  EXPECT_EQ(progress.back(), 100.0);
  EXPECT_TRUE(warnings.empty());
  if (c.split) return;
  for (std::size_t i = 0; i < c.pages; ++i) {
    EXPECT_EQ(rgb_pixels(writer.calls[0].files[i]),
              rgb_region(test_support::patterned_screenshot(6, 4, int(i)), 0, 6))
        << "page " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Books, WaitingRunBooks,
    ::testing::Values(BookCase{"LongerThanTheCount", 5, "3", false, 3, false, 2},
                      BookCase{"ExactlyTheCount", 3, "3", false, 3, false, 2},
                      BookCase{"ShorterThanTheCount", 3, "10", false, 3, true, 3},
                      BookCase{"KeyTheViewerIgnores", 1, "5", false, 1, true, 1},
                      BookCase{"SpreadsShorterThanTheCount", 2, "9", true, 4, true, 2},
                      // A turn at the last page that flashes something and goes back.
                      BookCase{"BouncesAtTheLastPage", 3, "10", false, 3, true, 3, 0.2, false,
                               true},
                      // Drawn after the interval of 2 s, a spinner turning meanwhile.
                      BookCase{"SpinnerUntilDrawnLate", 3, "3", false, 3, false, 2, 2.5, true},
                      BookCase{"FirstPageStillBeingRestored", 3, "3", false, 3, false, 2, 0.2,
                               false, false, 0.5}),
    [](const auto& test) { return test.param.name; });

TEST_F(WaitingRun, NeverTakesAPagePastTheSettleTimeEarly) {
  book.length = 4;
  book.delay = 0.5;
  ASSERT_TRUE(run_waiting(settings("4")));
  // The first page held still, three turns each waited out until drawn and still: the pages
  // could not come sooner.
  constexpr double SETTLE = TurnWatch::SETTLE_SECONDS;
  EXPECT_GE(clock.now() - 1000, SETTLE + 3 * (0.5 + SETTLE));
  EXPECT_LE(clock.now() - 1000, SETTLE + 0.1 + 3 * (0.5 + SETTLE + 0.15));
}

// A loaded viewer clears its page for longer than the settle time before it draws the next:
// the blank is never a page.
TEST_F(WaitingRun, BlankWhileTheViewerDrawsIsNoPage) {
  book.length = 4;
  book.delay = 0.7;
  book.blank_while_drawing = true;
  const std::optional<CaptureResult> result = run_waiting(settings("4"));
  ASSERT_TRUE(result);
  ASSERT_EQ(writer.calls.at(0).files.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rgb_pixels(writer.calls[0].files[i]),
              rgb_region(test_support::patterned_screenshot(6, 4, int(i)), 0, 6))
        << "page " << i + 1;
  }
  EXPECT_TRUE(warnings.empty());
}

// A real blank page is taken once the longest wait for a change is over, and named.
TEST_F(WaitingRun, BlankPageOfTheBookIsTakenAfterTheLongestWaitAndNamed) {
  book.length = 3;
  book.blank_page = 1;
  const std::optional<CaptureResult> result = run_waiting(settings("3"));
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, (CaptureResult{folder / "out" / "cap_output.pdf", 3, false}));
  EXPECT_EQ(rgb_pixels(writer.calls.at(0).files.at(1)),
            rgb_region(blank_screenshot(Rect{0, 0, 6, 4}), 0, 6));
  EXPECT_EQ(warnings, std::vector<std::string>{"cap_0002.png は白紙です"});
  // The first page held still, the blank one waited out the interval of 2 s, the third was
  // drawn 0.2 s after its turn.
  EXPECT_GE(clock.now() - 1000, 2.0 + 0.2);
}

// A caret blinking at Windows' default 530 ms holds each state longer than the settle time;
// at the book's end it must not add the page with and without the caret up to the count.
TEST_F(WaitingRun, CaretBlinkingAt530MsEndsTheBookWhereItEnds) {
  desktop.screen = [this](const Rect& area) {
    Screenshot shot = book.show(area);
    if (int(std::floor((clock.now() - 1000) / 0.53)) % 2 == 1) {
      for (int y = 10; y < 16; ++y) {
        for (int x = 30; x < 32; ++x) {
          for (int b = 0; b < 3; ++b) shot.pixels[(std::size_t(y) * shot.width + x) * 3 + b] = 0;
        }
      }
    }
    return shot;
  };
  const std::optional<CaptureResult> result = run_waiting(settings("10", 64, 48));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->pages, 3u);
  EXPECT_TRUE(result->book_ended);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(WaitingRun, PictureThatNeverHoldsStillIsTakenWithAWarning) {
  // The second page has a blinking caret: it changes every 0.1 s for ever.
  desktop.screen = [this](const Rect& area) {
    const int blink = book.page == 1 ? int((clock.now() - 1000) * 10) % 2 : 0;
    return test_support::patterned_screenshot(area.width(), area.height(), book.page * 10 + blink);
  };
  const std::optional<CaptureResult> result = run_waiting(settings("3"));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->pages, 3u);
  EXPECT_FALSE(result->book_ended);
  EXPECT_EQ(warnings,
            std::vector<std::string>{"cap_0002.png は画面の変化が止まらないまま撮影しました"});
}

TEST_F(WaitingRun, EscWhilePollingKeepsThePagesUpToTheLastShot) {
  book.length = 1;  // nothing changes: only the Esc ends the wait
  // The first page holds still from its first capture to its fifth; the Esc comes after the
  // turn.
  desktop.hooks["capture#8"] = [this] { desktop.press_escape(); };
  EXPECT_EQ(run_waiting(settings("3")), std::nullopt);
  EXPECT_EQ(page_names(), std::vector<std::string>{"cap_0001.png"});
  EXPECT_TRUE(writer.calls.empty());
  EXPECT_EQ(desktop.calls.back(), "unwatch_cancel 42");
}

TEST_F(WaitingRun, ViewerClosedDuringAFixedWaitFailsWithinASlice) {
  desktop.failures["ensure_exists#2"] = [] { throw RunTimeError("closed"); };
  Settings s = settings("3");
  s.interval = "5";
  EXPECT_THROW(waiting.run(CaptureRequest{s, WINDOW}, cancel, [](double) {}), RunTimeError);
  EXPECT_LE(clock.now() - 1000, 2 * TurnWatch::POLL_SECONDS + 1e-9);
  EXPECT_EQ(page_names(), std::vector<std::string>{"cap_0001.png"});
  EXPECT_EQ(desktop.calls.back(), "unwatch_cancel 42");
}

struct RepeatCase {
  std::string name;
  std::string count;
  bool split;
  std::vector<int> shots;  // seed of each capture
  std::vector<std::string> warnings;
};

// Shots that are white all over, or on their right half.
constexpr int BLANK_SHOT = -1;
constexpr int HALF_BLANK_SHOT = 50;

class FixedRunRepeats : public CaptureRun, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(FixedRunRepeats, NamesEveryPageThatRepeatsThePageBefore) {
  const RepeatCase& c = GetParam();
  desktop.screen = [&c, this](const Rect& area) {
    const int seed = c.shots.at(std::size_t(desktop.count_of("capture") - 1));
    if (seed == BLANK_SHOT) return blank_screenshot(area);
    Screenshot shot = test_support::patterned_screenshot(area.width(), area.height(), seed);
    if (seed == HALF_BLANK_SHOT) {
      const Screenshot white = blank_screenshot(area);
      for (int y = 0; y < area.height(); ++y) {
        for (int x = area.width() / 2; x < area.width(); ++x) {
          for (int b = 0; b < 3; ++b) {
            const std::size_t at = (std::size_t(y) * area.width() + x) * 3 + b;
            shot.pixels[at] = white.pixels[at];
          }
        }
      }
    }
    return shot;
  };
  Settings s = settings(c.count);
  s.split = c.split;
  ASSERT_TRUE(run(s));
  EXPECT_EQ(warnings, c.warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Shots, FixedRunRepeats,
    ::testing::Values(
        RepeatCase{"AllDifferent", "3", false, {0, 1, 2}, {}},
        RepeatCase{"TurnsThatDidNotHappen",
                   "5",
                   false,
                   {0, 0, 1, 2, 2},
                   {"cap_0002.png は前のページと同じです", "cap_0005.png は前のページと同じです"}},
        RepeatCase{"SpreadNamesBothHalves",
                   "4",
                   true,
                   {0, 0},
                   {"cap_0003.png は前のページと同じです", "cap_0004.png は前のページと同じです"}},
        // The same picture apart from a turn in between is not a repeat.
        RepeatCase{"SameAsTwoBackIsFine", "3", false, {0, 1, 0}, {}},
        RepeatCase{"BlankPagesAreNamed",
                   "4",
                   false,
                   {0, BLANK_SHOT, BLANK_SHOT, 1},
                   {"cap_0002.png は白紙です", "cap_0003.png は前のページと同じです",
                    "cap_0003.png は白紙です"}},
        // The first page names the likely causes: a window that forbids capture, a rectangle
        // beside the page.
        RepeatCase{"BlankFirstPageNamesTheLikelyCauses",
                   "2",
                   false,
                   {BLANK_SHOT, 0},
                   {"cap_0001.png は白紙です（画面の撮影を許可していないウィンドウか、撮影範囲が"
                    "ページから外れていないか確かめてください）"}},
        // Only the half that is blank: a spread whose right half is white, read right to left.
        RepeatCase{
            "BlankHalfOfASpread", "4", true, {0, HALF_BLANK_SHOT}, {"cap_0003.png は白紙です"}}),
    [](const auto& test) { return test.param.name; });

TEST_F(CaptureRun, ProgressComesOnceTheShotsPagesAreWholeOnDisk) {
  Settings s = settings("5");
  s.split = true;
  s.split_order = L2R;
  std::vector<std::size_t> whole_pages;
  service.run(CaptureRequest{s, WINDOW}, cancel, [&](double) {
    std::size_t whole = 0;
    for (int shot = 0; shot < 3; ++shot) {
      for (int half = 0; half < 2; ++half) {
        char name[32];
        std::snprintf(name, sizeof name, "cap_%04d.png", shot * 2 + half + 1);
        const fs::path file = capture_folders().at(0) / name;
        whole += fs::exists(file) &&
                 rgb_pixels(file) ==
                     rgb_region(test_support::patterned_screenshot(6, 4, shot), half * 3, 3);
      }
    }
    whole_pages.push_back(whole);
  });
  EXPECT_EQ(whole_pages, (std::vector<std::size_t>{2, 4, 5}));
}

TEST_F(CaptureRun, FailedSaveEndsTheRunAtTheNextCancelPointKeepingEarlierPages) {
  // A folder named like the second page stops its save, which runs while the page turns.
  desktop.hooks["capture#2"] = [this] {
    fs::create_directory(capture_folders().at(0) / "cap_0002.png");
  };
  // The message names the capture folder, which exists only once the run has started.
  const std::optional<std::string> message =
      test_support::thrown_message<FileSystemError>([&] { run(settings("3")); });
  ASSERT_EQ(capture_folders().size(), 1u);
  EXPECT_THAT(message,
              Optional(StartsWith("画像を保存できません: " +
                                  (capture_folders().at(0) / "cap_0002.png").string() + ": ")));
  EXPECT_EQ(desktop.count_of("capture"), 2);
  ASSERT_EQ(progress.size(), 1u);  // the first shot's
  EXPECT_DOUBLE_EQ(progress[0], THIRD);
  EXPECT_EQ(rgb_pixels(capture_folders().at(0) / "cap_0001.png"),
            rgb_region(test_support::patterned_screenshot(6, 4, 0), 0, 6));
  EXPECT_TRUE(writer.calls.empty());
  EXPECT_EQ(desktop.calls.back(), "unwatch_cancel 42");
}

TEST_F(CaptureRun, FailedSaveGoesBeforeAFailedTurnThatCameAfterIt) {
  desktop.hooks["capture#1"] = [this] {
    fs::create_directory(capture_folders().at(0) / "cap_0001.png");
  };
  desktop.failures["turn_page#1"] = [] { throw RunTimeError("turn"); };
  EXPECT_THROW(run(settings("2")), FileSystemError);
  EXPECT_EQ(desktop.calls.back(), "unwatch_cancel 42");
}

// Writes a solid image of the given size to `file` (format from the extension).
void write_solid(const fs::path& file, int width, int height, std::vector<double> colour) {
  start_test_images();
  vips::VImage::black(width, height, vips::VImage::option()->set("bands", int(colour.size())))
      .new_from_image(colour)
      .cast(VIPS_FORMAT_UCHAR)
      .write_to_file(file.string().c_str());
}

TEST_F(CaptureRun, CoverGoesFirstFromTheCaptureFolder) {
  write_solid(folder / "cover.jpg", 40, 60, {200});
  Settings s = settings("2");
  s.cover_enabled = true;
  s.cover_path = (folder / "cover.jpg").string();
  run(s);
  ASSERT_EQ(writer.calls.size(), 1u);
  EXPECT_EQ(writer.calls[0].cover, capture_folders().at(0) / "cover.png");
  EXPECT_EQ(writer.calls[0].files.size(), 2u);
}

// The image module and libvips are loaded by the first run that needs them, one with a cover:
// runs of whole or split pages never load them. ctest runs each test in a process of its own.
TEST_F(CaptureRun, OnlyARunWithACoverLoadsTheImageModule) {
  if (image_module_loaded()) GTEST_SKIP() << "an earlier test of this process loaded it";
  Settings s = settings("2");
  run(s);
  s.split = true;
  s.split_order = "右→左";
  run(s);
  EXPECT_FALSE(image_module_loaded());
  ASSERT_EQ(writer.calls.size(), 2u);

  write_solid(folder / "cover.jpg", 40, 60, {200});
  s.cover_enabled = true;
  s.cover_path = (folder / "cover.jpg").string();
  run(s);
  EXPECT_TRUE(image_module_loaded());
}

// A cover that cannot be decoded, or that would make a page taller than a PDF page may be at
// the screen's density, fails at Start with the cover's message: before the viewer is brought
// to the front, with nothing created.
TEST_F(CaptureRun, UnusableCoverFailsBeforeTheWindowIsActivated) {
  start_test_images();
  const fs::path noise = folder / "noise.png";
  vips::VImage::gaussnoise(40, 60).cast(VIPS_FORMAT_UCHAR).write_to_file(noise.string().c_str());
  const std::string png = test_support::read_bytes(noise);
  write_solid(folder / "needle.png", 1, 4000, {255});  // 24000 pixels tall at width 6
  struct Case {
    const char* name;
    std::function<fs::path()> make;
    std::optional<double> dpi;
    bool fails;
  };
  const Case cases[] = {
      {"not an image",
       [&] {
         test_support::write_bytes(folder / "text.png", "not an image");
         return folder / "text.png";
       },
       std::nullopt, true},
      {"truncated in its pixel data",
       [&] {
         test_support::write_bytes(folder / "half.png", png.substr(0, png.size() / 2));
         return folder / "half.png";
       },
       std::nullopt, true},
      {"250 inches at 96 dpi", [&] { return folder / "needle.png"; }, std::nullopt, true},
      {"166 inches at 144 dpi", [&] { return folder / "needle.png"; }, 144.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desktop.calls.clear();
    desktop.dpi = c.dpi;
    fs::remove_all(folder / "out");
    Settings s = settings("1");
    s.cover_enabled = true;
    s.cover_path = c.make().string();
    if (!c.fails) {
      EXPECT_TRUE(run(s));
      continue;
    }
    EXPECT_THAT(test_support::thrown_message<FileSystemError>([&] { run(s); }),
                Optional(StartsWith("表紙画像を読み込めません: " + s.cover_path + ": ")));
    EXPECT_THAT(desktop.calls, ElementsAre("screen_dpi"));
    EXPECT_FALSE(fs::exists(folder / "out"));
  }
}

struct CoverCase {
  std::string name;
  int cover_width;
  int cover_height;
  Rect coords;
  bool split;
  int width;
  int height;
  int top;  // first row of the scaled cover
  int scaled_height;
};

class PrepareCover : public ::testing::TestWithParam<CoverCase> {};

TEST_P(PrepareCover, ScalesToThePageWidthAndCentresOnBlack) {
  const CoverCase& c = GetParam();
  test_support::TempFolder folder;
  write_solid(folder / "source.png", c.cover_width, c.cover_height, {255, 255, 255, 128});
  const Settings s{.save_dir = "out",
                   .split = c.split,
                   .cover_enabled = true,
                   .cover_path = (folder / "source.png").string(),
                   .coords = c.coords};

  const fs::path cover = prepare_cover(s, folder.path());

  EXPECT_EQ(cover, folder / "cover.png");
  start_test_images();
  const vips::VImage image = vips::VImage::new_from_file(cover.string().c_str());
  EXPECT_EQ(image.width(), c.width);
  EXPECT_EQ(image.height(), c.height);
  EXPECT_EQ(image.bands(), 3);
  const auto row_max = [&](int y) { return image.extract_area(0, y, c.width, 1).max(); };
  const auto row_min = [&](int y) { return image.extract_area(0, y, c.width, 1).min(); };
  if (c.top > 0) {
    EXPECT_EQ(row_max(c.top - 1), 0) << "band above";
  }
  EXPECT_EQ(row_min(c.top), 255) << "first cover row";
  EXPECT_EQ(row_min(c.top + c.scaled_height - 1), 255) << "last cover row";
  if (c.top + c.scaled_height < c.height) {
    EXPECT_EQ(row_max(c.top + c.scaled_height), 0) << "band below";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Geometry, PrepareCover,
    ::testing::Values(
        // 200x300 at width 67: 100.5 rounds to 100; at 65: 97.5 rounds to 98.
        CoverCase{"HalfRoundsDown", 200, 300, Rect{0, 0, 67, 150}, false, 67, 150, 25, 100},
        CoverCase{"HalfRoundsUp", 200, 300, Rect{0, 0, 130, 150}, true, 65, 150, 26, 98},
        CoverCase{"OddBandGoesBelow", 200, 300, Rect{0, 0, 67, 101}, false, 67, 101, 0, 100},
        CoverCase{"TallerThanTheArea", 200, 300, Rect{0, 0, 67, 50}, false, 67, 100, 0, 100},
        CoverCase{"FlatCoverKeepsOneRow", 1000, 1, Rect{0, 0, 10, 8}, false, 10, 8, 3, 1},
        CoverCase{"OddSplitUsesTheNarrowHalf", 4, 4, Rect{-5, -5, 0, 3}, true, 2, 8, 3, 2}),
    [](const auto& test) { return test.param.name; });

// A damaged cover fails in the cover step, naming the user's file and not cover.png, in one
// line; no cover.png is left behind.
TEST(PrepareCoverFailure, DamagedCoverIsNamedAndLeavesNoCoverFile) {
  test_support::TempFolder folder;
  const fs::path good = folder / "good.png";
  start_test_images();
  vips::VImage::gaussnoise(40, 60).cast(VIPS_FORMAT_UCHAR).write_to_file(good.string().c_str());
  const std::string png = test_support::read_bytes(good);
  std::string flipped = png;
  for (std::size_t i = png.size() / 2; i < png.size() / 2 + 16; ++i) flipped[i] ^= 0x5a;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"not an image", "not an image"},
      {"truncated in its pixel data", png.substr(0, png.size() / 2)},
      {"damaged pixel data of the same length", flipped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = folder / "source.png";
    test_support::write_bytes(source, c.bytes);
    const fs::path temp = folder / "capture";
    fs::create_directories(temp);
    const Settings s{.save_dir = "out",
                     .cover_enabled = true,
                     .cover_path = source.string(),
                     .coords = Rect{0, 0, 10, 10}};
    try {
      prepare_cover(s, temp);
      ADD_FAILURE() << "expected a failure";
    } catch (const FileSystemError& error) {
      const std::string message = error.what();
      EXPECT_TRUE(message.starts_with("表紙画像を読み込めません: " + source.string() + ": "))
          << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
      EXPECT_EQ(message.find("cover.png"), std::string::npos) << message;
    }
    EXPECT_FALSE(fs::exists(temp / "cover.png"));
  }
}

// File names are taken as they are: "[...]" at the end is not read as load options.
TEST(PrepareCoverNames, BracketsInTheNameAreOnlyCharacters) {
  test_support::TempFolder folder;
  for (const char* name : {"scan[1]", "cover.png[fail]", "表紙 [2].png"}) {
    SCOPED_TRACE(name);
    const fs::path cover = folder.path() / path_from_utf8(name);
    write_solid(folder / "plain.png", 8, 8, {255, 255, 255});
    fs::rename(folder / "plain.png", cover);
    const Settings s{.save_dir = "out",
                     .cover_enabled = true,
                     .cover_path = path_to_utf8(cover),
                     .coords = Rect{0, 0, 8, 8}};
    EXPECT_EQ(prepare_cover(s, folder.path()), folder / "cover.png");
  }
}

// A cover so narrow that scaled to the page width it would be taller than any page can be.
TEST(PrepareCoverFailure, ACoverTooTallForAnyPageIsRefused) {
  test_support::TempFolder folder;
  write_solid(folder / "needle.png", 1, 60000, {255});
  const Settings s{.save_dir = "out",
                   .cover_enabled = true,
                   .cover_path = (folder / "needle.png").string(),
                   .coords = Rect{0, 0, 5000, 100}};
  EXPECT_THAT(
      test_support::thrown_message<FileSystemError>([&] { prepare_cover(s, folder.path()); }),
      Optional(StartsWith("表紙画像を読み込めません: ")));
  EXPECT_FALSE(fs::exists(folder / "cover.png"));
}

// The right half is the wider one of an odd width, whichever goes first.
// Continuing: a stopped run's folder, whose pages come from shots of seeds 100, 101, … (the
// desktop's own shots count from 0), is added to.
class ContinuedRun : public CaptureRun {
 protected:
  static constexpr int KEPT_SEED = 100;
  static constexpr const char* KEPT_FOLDER = "captures_20260101_120000_1";

  Settings continued(const std::string& count, bool split = false) const {
    Settings s = settings(count, split ? 12 : 6);
    s.split = split;
    s.continue_run = true;
    return s;
  }
  fs::path kept_folder() const { return folder / "out" / KEPT_FOLDER; }

  // Keeps `pages` pages as a run of `s` leaves them: split runs two a shot.
  void keep(const Settings& s, std::size_t pages) {
    fs::create_directories(kept_folder());
    const int width = int(s.coords->width());
    for (std::size_t page = 0; page < pages; ++page) {
      const std::size_t shot = s.split ? page / 2 : page;
      const std::size_t half = s.split ? page % 2 : 0;
      const Screenshot picture = kept_shot(width, shot);
      const ColumnRange columns = s.split
                                      ? CaptureService::split_columns(width, s.split_order)[half]
                                      : ColumnRange{0, width};
      save_page_png(picture, columns, kept_folder() / page_file_name(page + 1), 96.0);
    }
  }
  Screenshot kept_shot(int width, std::size_t shot) const {
    return test_support::patterned_screenshot(width, 4, KEPT_SEED + int(shot));
  }

  std::map<std::string, std::string> folder_bytes() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder / "out")) {
      files[entry.path().lexically_relative(folder / "out").generic_string()] =
          entry.is_directory() ? "<folder>" : test_support::read_bytes(entry.path());
    }
    return files;
  }
  std::vector<std::string> written_names() const {
    std::vector<std::string> names;
    for (const fs::path& file : writer.calls.at(0).files) {
      EXPECT_EQ(file.parent_path(), kept_folder());
      names.push_back(file.filename().string());
    }
    return names;
  }
};

struct ContinueCase {
  std::string name;
  bool split;
  std::size_t kept;
  std::string count;
  // The pages added: which desktop shot and which half of it (0 for whole pages).
  std::vector<std::pair<int, int>> added;
};

void PrintTo(const ContinueCase& c, std::ostream* os) {
  *os << c.name;
}

class ContinuedRunPages : public ContinuedRun,
                          public ::testing::WithParamInterface<ContinueCase> {};

TEST_P(ContinuedRunPages, NumberAfterTheKeptPagesWhichStayAsTheyWere) {
  const ContinueCase& c = GetParam();
  const Settings s = continued(c.count, c.split);
  keep(s, c.kept);
  const std::map<std::string, std::string> before = folder_bytes();

  const std::optional<CaptureResult> result = run_full(s);

  ASSERT_TRUE(result);
  EXPECT_EQ(result->pages, c.kept + c.added.size());
  EXPECT_EQ(capture_folders(), std::vector<fs::path>{kept_folder()});
  std::vector<std::string> expected;
  for (std::size_t page = 1; page <= c.kept + c.added.size(); ++page) {
    expected.push_back(page_file_name(page));
  }
  EXPECT_EQ(written_names(), expected);
  const std::map<std::string, std::string> after = folder_bytes();
  for (const auto& [name, bytes] : before) EXPECT_EQ(after.at(name), bytes) << name;
  const int width = int(s.coords->width());
  for (std::size_t i = 0; i < c.added.size(); ++i) {
    const auto [shot, half] = c.added[i];
    const ColumnRange columns =
        c.split ? CaptureService::split_columns(width, s.split_order)[half] : ColumnRange{0, width};
    EXPECT_TRUE(page_png_shows(kept_folder() / page_file_name(c.kept + i + 1),
                               test_support::patterned_screenshot(width, 4, shot), columns))
        << i;
  }
  EXPECT_TRUE(questions.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContinuedRunPages,
    ::testing::Values(
        // The first capture looks whether the book moved on; the pages come from those after.
        ContinueCase{"whole_pages", false, 3, "2", {{1, 0}, {2, 0}}},
        ContinueCase{"split_after_a_whole_spread", true, 4, "3", {{1, 0}, {1, 1}, {2, 0}}},
        ContinueCase{"split_after_half_a_spread", true, 3, "2", {{1, 0}, {1, 1}}},
        // Nothing to compare with: the first capture is the first page.
        ContinueCase{"folder_without_pages", false, 0, "2", {{0, 0}, {1, 0}}}),
    [](const auto& test) { return test.param.name; });

TEST_F(ContinuedRun, TornPageAndTemporaryFileAreReplacedByTheNextPage) {
  const Settings s = continued("1");
  keep(s, 3);
  test_support::write_bytes(kept_folder() / "cap_0004.png",
                            test_support::read_bytes(kept_folder() / "cap_0003.png").substr(0, 50));
  test_support::write_bytes(kept_folder() / ".cap_0004.png.k3j9.tmp", "half");
  ASSERT_TRUE(run(s));
  EXPECT_EQ(written_names(), (std::vector<std::string>{"cap_0001.png", "cap_0002.png",
                                                       "cap_0003.png", "cap_0004.png"}));
  EXPECT_TRUE(whole_page_png(kept_folder() / "cap_0004.png"));
}

TEST_F(ContinuedRun, ADamagedKeptPageFailsBeforeTheViewerIsTouched) {
  const Settings s = continued("1");
  keep(s, 3);
  // A flipped byte inside the second page's data: its CRC no longer matches.
  std::string bytes = test_support::read_bytes(kept_folder() / "cap_0002.png");
  bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x40);
  test_support::write_bytes(kept_folder() / "cap_0002.png", bytes);
  const std::map<std::string, std::string> before = folder_bytes();

  EXPECT_THROW(run(s), FileSystemError);
  EXPECT_EQ(desktop.count_of("activate"), 0);
  EXPECT_TRUE(writer.calls.empty());
  EXPECT_EQ(folder_bytes(), before);
}

TEST_F(ContinuedRun, AddsToTheNewestFolder) {
  const Settings s = continued("1");
  keep(s, 1);
  fs::create_directories(folder / "out" / "captures_20251231_235959_9");
  fs::create_directories(folder / "out" / "captures_20260101_120000_10");
  ASSERT_TRUE(run(s));
  EXPECT_EQ(writer.calls.at(0).files,
            std::vector<fs::path>{folder / "out" / "captures_20260101_120000_10" / "cap_0001.png"});
}

TEST_F(ContinuedRun, AChosenFolderIsTakenInsteadOfTheNewest) {
  const Settings s = continued("1");
  keep(s, 2);
  const fs::path chosen = folder / "elsewhere" / "captures_20250101_120000_1";
  fs::create_directories(chosen);
  fs::copy_file(kept_folder() / "cap_0001.png", chosen / "cap_0001.png");
  const std::map<std::string, std::string> before = folder_bytes();

  ASSERT_TRUE(service.run(CaptureRequest{s, WINDOW, path_to_utf8(chosen)}, cancel, [](double) {}));

  EXPECT_EQ(writer.calls.at(0).files,
            (std::vector<fs::path>{chosen / "cap_0001.png", chosen / "cap_0002.png"}));
  EXPECT_EQ(writer.calls.at(0).destination, folder / "out" / "cap_output.pdf");
  EXPECT_EQ(folder_bytes(), before) << "the newest folder is left alone";

  EXPECT_THROW(service.run(CaptureRequest{s, WINDOW, path_to_utf8(folder / "missing")}, cancel,
                           [](double) {}),
               FileSystemError);
}

TEST_F(ContinuedRun, CoverGoesBeforeEveryPage) {
  write_solid(folder / "cover.jpg", 40, 60, {200});
  Settings s = continued("1");
  s.cover_enabled = true;
  s.cover_path = (folder / "cover.jpg").string();
  keep(s, 2);
  ASSERT_TRUE(run(s));
  EXPECT_EQ(writer.calls.at(0).cover, kept_folder() / "cover.png");
  EXPECT_EQ(written_names(),
            (std::vector<std::string>{"cap_0001.png", "cap_0002.png", "cap_0003.png"}));
}

TEST_F(ContinuedRun, WithoutACaptureFolderFailsBeforeAnythingIsMade) {
  Settings s = continued("2");
  EXPECT_THROW(run(s), InvalidValueError);
  EXPECT_FALSE(fs::exists(folder / "out"));
  EXPECT_EQ(desktop.count_of("activate"), 0);
  EXPECT_EQ(desktop.count_of("watch_cancel"), 0);
  EXPECT_TRUE(writer.calls.empty());
}

struct SamePageCase {
  std::string name;
  bool split;
  std::size_t kept;
  int shown;  // the kept shot the viewer still shows
};

void PrintTo(const SamePageCase& c, std::ostream* os) {
  *os << c.name;
}

class ContinuedRunSamePage : public ContinuedRun,
                             public ::testing::WithParamInterface<SamePageCase> {
 protected:
  Settings show_kept() {
    const SamePageCase& c = GetParam();
    const Settings s = continued("2", c.split);
    keep(s, c.kept);
    desktop.screen = [this, c, s](const Rect&) {
      return kept_shot(int(s.coords->width()), c.shown);
    };
    return s;
  }
};

TEST_P(ContinuedRunSamePage, NoLeavesTheFolderAsItWas) {
  const Settings s = show_kept();
  const std::map<std::string, std::string> before = folder_bytes();
  answer = false;

  EXPECT_EQ(run_full(s), std::nullopt);

  ASSERT_EQ(questions.size(), 1u);
  EXPECT_THAT(questions[0], StartsWith("表示中のページは前回最後に撮影したページ (" +
                                       page_file_name(GetParam().kept) + ")"));
  EXPECT_EQ(folder_bytes(), before);
  EXPECT_EQ(desktop.count_of("capture"), 1);
  EXPECT_EQ(desktop.count_of("turn_page"), 0);
  EXPECT_TRUE(writer.calls.empty());
  EXPECT_EQ(desktop.calls.back(), "unwatch_cancel 42");
}

TEST_P(ContinuedRunSamePage, YesBringsTheWindowBackAndAddsThePages) {
  const Settings s = show_kept();
  answer = true;

  ASSERT_TRUE(run(s));

  EXPECT_EQ(questions.size(), 1u);
  EXPECT_EQ(desktop.count_of("activate"), 2);
  EXPECT_EQ(writer.calls.at(0).files.size(), GetParam().kept + 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContinuedRunSamePage,
                         ::testing::Values(SamePageCase{"whole_page", false, 3, 2},
                                           // The last spread's second half.
                                           SamePageCase{"split_whole_spread", true, 4, 1},
                                           // The last shot gave its first half alone.
                                           SamePageCase{"split_half_spread", true, 3, 1}),
                         [](const auto& test) { return test.param.name; });

TEST_F(ContinuedRun, AnEarlierKeptPageShownAsksNothing) {
  const Settings s = continued("1");
  keep(s, 3);
  desktop.screen = [this](const Rect&) { return kept_shot(6, 1); };
  ASSERT_TRUE(run(s));
  EXPECT_TRUE(questions.empty());
}

TEST(SplitColumns, HalvesAreIndependentOfTheOrderText) {
  for (const std::string order : {"左→右", "", "anything"}) {
    const auto halves = CaptureService::split_columns(7, order);
    EXPECT_EQ(halves[0], (ColumnRange{0, 3})) << order;
    EXPECT_EQ(halves[1], (ColumnRange{3, 4})) << order;
  }
  const auto halves = CaptureService::split_columns(7, "右→左");
  EXPECT_EQ(halves[0], (ColumnRange{3, 4}));
  EXPECT_EQ(halves[1], (ColumnRange{0, 3}));
}

}  // namespace
}  // namespace folivex
