#include "core/models.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "core/errors.h"
#include "support/expect_throw.h"
#include "support/temp_folder.h"

namespace folivex {
namespace {

const char* NO_SAVE_DIR = "保存先を指定してください";
const char* NO_COORDS = "座標未設定";
const char* BAD_AREA = "撮影範囲が不正です";
const char* UNPARSABLE = "ページ数または間隔が不正です";
const char* OUT_OF_RANGE = "ページ数は1以上、間隔は0以上の有限値にしてください";
const char* BAD_TURN = "ページ送り設定が不正です";
const char* BAD_ORDER = "分割順序が不正です";
const char* NO_CLICK = "クリック位置を選択してください";
const char* NO_COVER = "表紙画像が見つかりません";
const char* TOO_LARGE = "撮影範囲が大きすぎます（幅×高さは1億ピクセルまでです）";
const char* BAD_SAVE_DIR = "保存先のフォルダ名が不正です";
constexpr int MIN = std::numeric_limits<int>::min();
constexpr int MAX = std::numeric_limits<int>::max();
const char* PASSES = "";

Settings valid_settings() {
  return Settings{.save_dir = "out",
                  .count = "3",
                  .interval = "0.5",
                  .coords = Rect{0, 0, 100, 80},
                  .click_point = Point{50, 40}};
}

struct RuleCase {
  std::string name;
  std::function<void(Settings&)> change;
  const char* message;  // PASSES when the record is valid
};

std::string validation_message(const Settings& s) {
  try {
    s.validate();
    return PASSES;
  } catch (const InvalidValueError& error) {
    return error.what();
  }
}

class SettingsValidation : public ::testing::TestWithParam<RuleCase> {};

TEST_P(SettingsValidation, ReportsTheFirstBrokenRule) {
  Settings s = valid_settings();
  GetParam().change(s);
  EXPECT_EQ(validation_message(s), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SettingsValidation,
    ::testing::Values(
        RuleCase{"Valid", [](Settings&) {}, PASSES},
        RuleCase{"EmptySaveDir", [](Settings& s) { s.save_dir = ""; }, NO_SAVE_DIR},
        RuleCase{"IdeographicSpaceSaveDir", [](Settings& s) { s.save_dir = "\u3000\u3000"; },
                 NO_SAVE_DIR},
        RuleCase{"TabsSaveDir", [](Settings& s) { s.save_dir = " \t\n"; }, NO_SAVE_DIR},
        RuleCase{"FirstRuleWins",
                 [](Settings& s) {
                   s.save_dir = "";
                   s.coords.reset();
                 },
                 NO_SAVE_DIR},
        RuleCase{"NoCoords", [](Settings& s) { s.coords.reset(); }, NO_COORDS},
        RuleCase{"OnePixel", [](Settings& s) { s.coords = Rect{0, 0, 1, 1}; }, PASSES},
        RuleCase{"OnePixelSplit",
                 [](Settings& s) {
                   s.coords = Rect{0, 0, 1, 1};
                   s.split = true;
                 },
                 BAD_AREA},
        RuleCase{"TwoPixelsSplit",
                 [](Settings& s) {
                   s.coords = Rect{0, 0, 2, 1};
                   s.split = true;
                 },
                 PASSES},
        RuleCase{"NegativeCoords", [](Settings& s) { s.coords = Rect{-1920, -10, -1, 5}; },
                 PASSES},
        RuleCase{"ZeroWidth", [](Settings& s) { s.coords = Rect{5, 0, 5, 10}; }, BAD_AREA},
        // Spans beyond the int range and pages that could not be held in memory.
        RuleCase{"WholeIntRange", [](Settings& s) { s.coords = Rect{MIN, MIN, MAX, MAX}; },
                 TOO_LARGE},
        RuleCase{"WholeIntRangeSplit",
                 [](Settings& s) {
                   s.coords = Rect{MIN, 0, MAX, 1};
                   s.split = true;
                 },
                 TOO_LARGE},
        RuleCase{"FarLeftStrip", [](Settings& s) { s.coords = Rect{-600000000, 0, 100, 1}; },
                 TOO_LARGE},
        RuleCase{"SixtyThousandSquare", [](Settings& s) { s.coords = Rect{0, 0, 60000, 60000}; },
                 TOO_LARGE},
        RuleCase{"TallColumn", [](Settings& s) { s.coords = Rect{0, MIN, 1, MAX}; }, TOO_LARGE},
        RuleCase{"AtTheLimit", [](Settings& s) { s.coords = Rect{-5000, 0, 5000, 10000}; },
                 PASSES},
        RuleCase{"OneRowOverTheLimit",
                 [](Settings& s) { s.coords = Rect{-5000, 0, 5000, 10001}; }, TOO_LARGE},
        RuleCase{"FarOffScreenButSmall",
                 [](Settings& s) { s.coords = Rect{MAX - 10, MIN, MAX, MIN + 10}; }, PASSES},
        RuleCase{"NulInSaveDir",
                 [](Settings& s) { s.save_dir = std::string("out\0put", 7); }, BAD_SAVE_DIR},
        RuleCase{"UpsideDown", [](Settings& s) { s.coords = Rect{0, 10, 5, 9}; }, BAD_AREA},
        RuleCase{"FullWidthCount", [](Settings& s) { s.count = "５"; }, PASSES},
        RuleCase{"PaddedCount", [](Settings& s) { s.count = " 3 "; }, PASSES},
        RuleCase{"DecimalCount", [](Settings& s) { s.count = "1.0"; }, UNPARSABLE},
        RuleCase{"EmptyCount", [](Settings& s) { s.count = ""; }, UNPARSABLE},
        RuleCase{"DoubleUnderscoreCount", [](Settings& s) { s.count = "1__0"; }, UNPARSABLE},
        RuleCase{"HugeCount", [](Settings& s) { s.count = "99999999999999999999"; }, UNPARSABLE},
        RuleCase{"ZeroCount", [](Settings& s) { s.count = "0"; }, OUT_OF_RANGE},
        RuleCase{"NegativeCount", [](Settings& s) { s.count = "-2"; }, OUT_OF_RANGE},
        RuleCase{"CountParsedFirst",
                 [](Settings& s) {
                   s.count = "0";
                   s.interval = "x";
                 },
                 UNPARSABLE},
        RuleCase{"ZeroInterval", [](Settings& s) { s.interval = "0"; }, PASSES},
        RuleCase{"NegativeZeroInterval", [](Settings& s) { s.interval = "-0"; }, PASSES},
        RuleCase{"TinyInterval", [](Settings& s) { s.interval = "1e-3"; }, PASSES},
        RuleCase{"UnderscoreInterval", [](Settings& s) { s.interval = "1_000"; }, PASSES},
        RuleCase{"NanInterval", [](Settings& s) { s.interval = "nan"; }, OUT_OF_RANGE},
        RuleCase{"InfInterval", [](Settings& s) { s.interval = "inf"; }, OUT_OF_RANGE},
        RuleCase{"OverflowInterval", [](Settings& s) { s.interval = "1e400"; }, OUT_OF_RANGE},
        RuleCase{"NegativeInterval", [](Settings& s) { s.interval = "-1"; }, OUT_OF_RANGE},
        RuleCase{"DecimalCommaInterval", [](Settings& s) { s.interval = "1,5"; }, UNPARSABLE},
        RuleCase{"LowerCaseKey", [](Settings& s) { s.key = "left"; }, BAD_TURN},
        RuleCase{"RightKey", [](Settings& s) { s.key = "Right"; }, PASSES},
        RuleCase{"UnknownMethod", [](Settings& s) { s.input_method = "mouse"; }, BAD_TURN},
        RuleCase{"EmptyMethod", [](Settings& s) { s.input_method = ""; }, BAD_TURN},
        RuleCase{"OrderWithoutArrow", [](Settings& s) { s.split_order = "右左"; }, BAD_ORDER},
        RuleCase{"LeftToRight", [](Settings& s) { s.split_order = "左→右"; }, PASSES},
        RuleCase{"KeyboardWithoutPoint",
                 [](Settings& s) {
                   s.input_method = "keyboard";
                   s.click_point.reset();
                 },
                 PASSES},
        RuleCase{"ClickWithoutPoint", [](Settings& s) { s.click_point.reset(); }, NO_CLICK},
        RuleCase{"CoverWithEmptyPath", [](Settings& s) { s.cover_enabled = true; }, NO_COVER},
        RuleCase{"CoverIsFolder",
                 [](Settings& s) {
                   s.cover_enabled = true;
                   s.cover_path = ".";
                 },
                 NO_COVER},
        RuleCase{"CoverMissing",
                 [](Settings& s) {
                   s.cover_enabled = true;
                   s.cover_path = "no/such/cover.png";
                 },
                 NO_COVER},
        RuleCase{"CoverOffPathIgnored", [](Settings& s) { s.cover_path = "no/such/cover.png"; },
                 PASSES}),
    [](const auto& test) { return test.param.name; });

TEST(SettingsValidation, CoverNamingAFileWithAJapaneseNamePasses) {
  test_support::TempFolder folder;
  const auto cover = folder.path() / std::filesystem::path(u8"表紙.png");
  test_support::write_bytes(cover, "not checked here");
  Settings s = valid_settings();
  s.cover_enabled = true;
  const std::u8string utf8 = cover.u8string();
  s.cover_path = std::string(utf8.begin(), utf8.end());
  EXPECT_EQ(validation_message(s), PASSES);
}

TEST(CaptureRequestValidation, SettingsFirstThenWindow) {
  Settings broken = valid_settings();
  broken.save_dir = "";
  const struct {
    CaptureRequest request;
    std::string message;
  } cases[] = {
      {{broken, 0}, NO_SAVE_DIR},
      {{valid_settings(), 0}, "ウィンドウ未選択"},
      {{valid_settings(), 0x1234}, PASSES},
  };
  for (const auto& c : cases) {
    std::string message = PASSES;
    try {
      c.request.validate();
    } catch (const InvalidValueError& error) {
      message = error.what();
    }
    EXPECT_EQ(message, c.message);
  }
}

TEST(PageClickPosition, IsThePointItselfOrFails) {
  Settings s = valid_settings();
  s.coords = Rect{500, 500, 600, 600};
  s.key = "Right";
  EXPECT_EQ(s.page_click_position(), (Point{50, 40}));
  s.click_point.reset();
  EXPECT_THROW_MSG(s.page_click_position(), InvalidValueError, NO_CLICK);
}

TEST(SettingsDefaults, MatchTheFreshMainWindow) {
  const Settings s{.save_dir = "out"};
  EXPECT_EQ(s.key, "Left");
  EXPECT_EQ(s.count, "1");
  EXPECT_EQ(s.interval, "1.0");
  EXPECT_FALSE(s.split);
  EXPECT_EQ(s.split_order, "右→左");
  EXPECT_FALSE(s.cover_enabled);
  EXPECT_EQ(s.cover_path, "");
  EXPECT_FALSE(s.coords);
  EXPECT_EQ(s.input_method, "click");
  EXPECT_FALSE(s.click_point);
  EXPECT_EQ(s.window_title, "");
  EXPECT_EQ(s.window_executable, "");
}

}  // namespace
}  // namespace folivex
