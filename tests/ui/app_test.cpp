#include "ui/app.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <atomic>

#include "core/paths.h"
#include "support/temp_folder.h"
#include "ui/failure_log.h"
#include "ui_fakes.h"
#include "windows_desktop/desktop.h"
#include "windows_desktop/fake_facilities.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;
using test_support::Box;
using Action = test_support::ControlledRunner::Action;

std::string text(const QLabel* label) {
  return label->text().toStdString();
}

void lose_focus(QWidget* widget) {
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(widget, &out);
}

class AppTest : public ::testing::Test {
 protected:
  // Builds the main window over the fakes; `stored` is the settings file's content.
  App& start(std::optional<Settings> stored = std::nullopt) {
    repository->stored = std::move(stored);
    AppParts parts;
    parts.service = runner;
    parts.page_searcher = searcher;
    parts.repository = repository;
    parts.dialogs = dialogs;
    parts.pickers = pickers;
    parts.windows = std::make_shared<WindowRepository>(facilities);
    parts.make_desktop = make_desktop;
    parts.warnings = runner ? runner->warnings : nullptr;
    parts.questions = runner ? runner->questions : nullptr;
    parts.base_dir = folder.path();
    parts.abandon = [this] { ++abandoned; };
    app = std::make_unique<App>(std::move(parts));
    return *app;
  }

  // A record that a run accepts, for the window 0x51 that the fake desktop shows.
  Settings runnable() const {
    return Settings{.save_dir = (folder / "out").string(),
                    .coords = Rect{0, 0, 10, 10},
                    .input_method = "keyboard",
                    .window_title = "Book",
                    .window_executable = "/usr/bin/viewer"};
  }

  void SetUp() override {
    desktop.windows = {test_support::fake_window(0x51, "Book", 7)};
    desktop.processes[7] = test_support::FakeProcess{.path = "/usr/bin/viewer"};
  }

  void TearDown() override {
    runner->release(100);
    app.reset();
  }

  test_support::TempFolder folder;
  test_support::FakeDesktopState desktop;
  std::shared_ptr<test_support::FakeFacilities> facilities =
      std::make_shared<test_support::FakeFacilities>(desktop);
  std::shared_ptr<test_support::ControlledRunner> runner =
      std::make_shared<test_support::ControlledRunner>();
  std::shared_ptr<test_support::MemoryRepository> repository =
      std::make_shared<test_support::MemoryRepository>();
  std::shared_ptr<test_support::RecordingDialogs> dialogs =
      std::make_shared<test_support::RecordingDialogs>();
  std::shared_ptr<test_support::FakePickers> pickers =
      std::make_shared<test_support::FakePickers>();
  std::shared_ptr<test_support::FakePageSearcher> searcher =
      std::make_shared<test_support::FakePageSearcher>();
  std::function<std::unique_ptr<Desktop>()> make_desktop;
  int abandoned = 0;  // times the program would have ended without its run
  std::unique_ptr<App> app;
};

TEST_F(AppTest, FirstStartShowsTheDefaults) {
  App& a = start();
  EXPECT_EQ(a.root()->windowTitle(), "Folivex");
  EXPECT_EQ(a.root()->size(), QSize(460, 340));
  EXPECT_EQ(a.root()->minimumSize(), a.root()->maximumSize());
  EXPECT_EQ(a.settings().save_dir, path_to_utf8((folder / "pdfOutput").make_preferred()));
  EXPECT_TRUE(fs::is_directory(folder / "pdfOutput"));
  EXPECT_EQ(a.settings().count, "1");
  EXPECT_EQ(a.settings().interval, "1.0");
  EXPECT_TRUE(a.ui().left_key_btn->isChecked());
  EXPECT_FALSE(a.ui().left_key_btn->isEnabled());
  EXPECT_FALSE(a.ui().right_key_btn->isEnabled());
  EXPECT_TRUE(a.ui().click_method_btn->isChecked());
  EXPECT_TRUE(a.ui().click_point_btn->isEnabled());
  EXPECT_FALSE(a.ui().split_check->isChecked());
  EXPECT_EQ(a.ui().split_combo->currentText(), "右→左");
  EXPECT_FALSE(a.ui().split_combo->isEnabled());
  EXPECT_EQ(text(a.ui().click_point_label), "未指定：クリック位置を選択してください");
  EXPECT_EQ(text(a.ui().coord_label), "未設定");
  EXPECT_EQ(text(a.ui().window_label), "未選択");
  EXPECT_FALSE(a.ui().cover_check->isChecked());
  EXPECT_FALSE(a.ui().cover_entry->isEnabled());
  EXPECT_FALSE(a.ui().cover_btn->isEnabled());
  EXPECT_EQ(a.ui().wait_check->text(), "ページの変化を待つ");
  EXPECT_FALSE(a.ui().wait_check->isChecked());
  EXPECT_EQ(a.ui().ocr_check->text(), "文字認識");
  EXPECT_FALSE(a.ui().ocr_check->isChecked());
  EXPECT_EQ(a.ui().ocr_combo->currentText(), "日本語（横書き）");
  EXPECT_FALSE(a.ui().ocr_combo->isEnabled());
  EXPECT_EQ(a.settings().recognition_language, "");
  EXPECT_EQ(a.ui().continue_check->text(), "続きから");
  EXPECT_FALSE(a.ui().continue_check->isChecked());
  EXPECT_EQ(a.ui().progress->value(), 0);
  EXPECT_TRUE(repository->saves.empty());
  EXPECT_TRUE(dialogs->boxes.empty());
  EXPECT_TRUE(desktop.acquired.empty()) << "no saved window, so no enumeration";
}

// Widths counted in Latin characters clip full-width labels in some fonts (Wine's cut
// "ウィンドウ選択" to "ィンドウ選択").
TEST_F(AppTest, EveryButtonIsWideEnoughForItsLabel) {
  App& a = start();
  const QList<QPushButton*> buttons = a.root()->findChildren<QPushButton*>();
  ASSERT_FALSE(buttons.isEmpty());
  for (const QPushButton* button : buttons) {
    if (button->minimumWidth() != button->maximumWidth()) continue;  // laid out, not fixed
    EXPECT_GE(button->minimumWidth(), button->sizeHint().width()) << button->text().toStdString();
  }
}

TEST_F(AppTest, ExistingOutputFolderIsKept) {
  fs::create_directories(folder / "pdfOutput");
  test_support::write_bytes(folder / "pdfOutput" / "old.pdf", "x");
  start();
  EXPECT_EQ(test_support::read_bytes(folder / "pdfOutput" / "old.pdf"), "x");
}

TEST_F(AppTest, OutputFolderThatCannotBeMadeStopsStartUp) {
  test_support::write_bytes(folder / "pdfOutput", "a file in the way");
  EXPECT_THROW(start(), FileSystemError);
}

TEST_F(AppTest, StateRulesFollowTheValues) {
  App& a = start();
  a.ui().keyboard_method_btn->click();
  EXPECT_TRUE(a.ui().left_key_btn->isEnabled());
  EXPECT_TRUE(a.ui().right_key_btn->isEnabled());
  EXPECT_FALSE(a.ui().click_point_btn->isEnabled());
  EXPECT_EQ(text(a.ui().click_point_label), "未指定：クリック位置を選択してください");
  a.ui().click_method_btn->click();
  EXPECT_FALSE(a.ui().left_key_btn->isEnabled());
  EXPECT_TRUE(a.ui().click_point_btn->isEnabled());

  a.ui().split_check->click();
  EXPECT_TRUE(a.ui().split_combo->isEnabled());
  a.ui().split_combo->setCurrentIndex(1);
  Q_EMIT a.ui().split_combo->activated(1);
  a.ui().split_check->click();
  EXPECT_FALSE(a.ui().split_combo->isEnabled());
  EXPECT_EQ(a.ui().split_combo->currentText(), "左→右");

  a.ui().cover_check->click();
  EXPECT_TRUE(a.ui().cover_entry->isEnabled());
  EXPECT_TRUE(a.ui().cover_btn->isEnabled());
  a.ui().cover_entry->setText("cover.png");
  a.ui().cover_check->click();
  EXPECT_FALSE(a.ui().cover_entry->isEnabled());
  EXPECT_FALSE(a.ui().cover_btn->isEnabled());
  EXPECT_EQ(repository->saves.back().cover_path, "cover.png");
  EXPECT_EQ(repository->saves.back().split_order, "左→右");
  EXPECT_FALSE(repository->saves.back().split);
}

struct TriggerCase {
  std::string name;
  std::function<void(App&, test_support::RecordingDialogs&)> act;
  int saves;
};

class SaveTriggers : public AppTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(SaveTriggers, SaveExactlyAsOftenAsTheirTriggerSays) {
  App& a = start();
  GetParam().act(a, *dialogs);
  EXPECT_EQ(int(repository->saves.size()), GetParam().saves);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, SaveTriggers,
    ::testing::Values(
        TriggerCase{"OutputFolderLosesFocus", [](App& a, auto&) { lose_focus(a.ui().save_entry); },
                    1},
        TriggerCase{"CountLosesFocus", [](App& a, auto&) { lose_focus(a.ui().count); }, 1},
        TriggerCase{"IntervalLosesFocus", [](App& a, auto&) { lose_focus(a.ui().interval); }, 1},
        TriggerCase{"CoverPathLosesFocus", [](App& a, auto&) { lose_focus(a.ui().cover_entry); },
                    0},
        TriggerCase{"TypingInAField", [](App& a, auto&) { a.ui().count->setText("5"); }, 0},
        TriggerCase{"KeyChosen",
                    [](App& a, auto&) {
                      a.ui().keyboard_method_btn->click();
                      a.ui().right_key_btn->click();
                    },
                    2},
        TriggerCase{"KeyWrittenByTheProgram", [](App& a, auto&) { a.values().key.set("Right"); },
                    1},
        TriggerCase{"MethodChosen", [](App& a, auto&) { a.ui().keyboard_method_btn->click(); }, 1},
        TriggerCase{"SplitToggled", [](App& a, auto&) { a.ui().split_check->click(); }, 1},
        TriggerCase{"OrderWritten", [](App& a, auto&) { a.values().split_order.set("左→右"); }, 1},
        TriggerCase{"CoverToggled", [](App& a, auto&) { a.ui().cover_check->click(); }, 1},
        TriggerCase{"WaitToggled", [](App& a, auto&) { a.ui().wait_check->click(); }, 1},
        TriggerCase{"ContinueToggled",
                    [](App& a, auto&) {
                      a.ui().continue_check->click();
                      EXPECT_TRUE(a.settings().continue_run);
                    },
                    1},
        TriggerCase{"RecognitionChosen",
                    [](App& a, auto&) {
                      a.ui().ocr_check->click();
                      EXPECT_EQ(a.settings().recognition_language, "jpn");
                      a.ui().ocr_combo->setCurrentIndex(1);
                      Q_EMIT a.ui().ocr_combo->activated(1);
                      EXPECT_EQ(a.settings().recognition_language, "jpn_vert");
                      a.ui().ocr_check->click();
                      EXPECT_EQ(a.settings().recognition_language, "");
                      EXPECT_FALSE(a.ui().ocr_combo->isEnabled());
                    },
                    3},
        TriggerCase{"FolderChosen",
                    [](App& a, auto& d) {
                      d.folder = "/books";
                      a.browse_dir();
                      EXPECT_EQ(a.settings().save_dir, "/books");
                    },
                    1},
        TriggerCase{"FolderChooserCancelled", [](App& a, auto&) { a.browse_dir(); }, 0},
        TriggerCase{"ContinueFolderChosen",
                    [](App& a, auto& d) {
                      d.folder = "/books/captures_20260101_120000_1";
                      a.choose_continue_folder();
                      EXPECT_TRUE(a.ui().continue_check->isChecked());
                      EXPECT_EQ(a.ui().continue_check->text(),
                                "続きから (captures_20260101_120000_1)");
                    },
                    1},
        TriggerCase{"ContinueFolderChooserCancelled",
                    [](App& a, auto&) {
                      a.choose_continue_folder();
                      EXPECT_FALSE(a.ui().continue_check->isChecked());
                    },
                    0},
        TriggerCase{"CoverChosen",
                    [](App& a, auto& d) {
                      d.image = "/covers/c.png";
                      a.browse_cover();
                      EXPECT_EQ(a.settings().cover_path, "/covers/c.png");
                    },
                    1},
        TriggerCase{"CoverChooserCancelled", [](App& a, auto&) { a.browse_cover(); }, 0},
        TriggerCase{"CloseRequest", [](App& a, auto&) { a.root()->close(); }, 0}),
    [](const auto& test) { return test.param.name; });

TEST_F(AppTest, LoadFillsTheControlsWithoutSaving) {
  Settings s = runnable();
  s.count = " 3 ";
  s.interval = "abc";
  s.split = true;
  s.split_order = "左→右";
  s.cover_path = "/c.png";
  s.click_point = Point{640, -12};
  s.coords = Rect{-1920, 0, -1, 1080};
  s.wait_for_change = true;
  s.recognition_language = "eng";
  s.continue_run = true;
  App& a = start(s);
  EXPECT_TRUE(a.ui().wait_check->isChecked());
  EXPECT_TRUE(a.ui().continue_check->isChecked());
  EXPECT_TRUE(a.ui().ocr_check->isChecked());
  EXPECT_TRUE(a.ui().ocr_combo->isEnabled());
  EXPECT_EQ(a.ui().ocr_combo->currentText(), "English");
  EXPECT_EQ(a.settings().count, " 3 ");
  EXPECT_EQ(a.settings().interval, "abc");
  EXPECT_TRUE(a.ui().split_combo->isEnabled());
  EXPECT_EQ(a.ui().split_combo->currentText(), "左→右");
  EXPECT_EQ(a.settings().cover_path, "/c.png");
  EXPECT_FALSE(a.ui().cover_entry->isEnabled());
  EXPECT_TRUE(a.ui().keyboard_method_btn->isChecked());
  EXPECT_EQ(text(a.ui().click_point_label), "クリック位置 (640, -12)");
  EXPECT_EQ(text(a.ui().coord_label), "(-1920, 0, -1, 1080)");
  EXPECT_TRUE(repository->saves.empty());
  lose_focus(a.ui().count);
  ASSERT_EQ(repository->saves.size(), 1u);
  EXPECT_EQ(repository->saves[0], s) << "loading and saving again changes nothing";
}

TEST_F(AppTest, HandEditedValuesSelectNothingAndSurviveASave) {
  Settings s = runnable();
  s.key = "Up";
  s.input_method = "mouse";
  s.split_order = "右左";
  App& a = start(s);
  EXPECT_FALSE(a.ui().left_key_btn->isChecked());
  EXPECT_FALSE(a.ui().right_key_btn->isChecked());
  EXPECT_FALSE(a.ui().click_method_btn->isChecked());
  EXPECT_FALSE(a.ui().keyboard_method_btn->isChecked());
  EXPECT_FALSE(a.ui().left_key_btn->isEnabled());
  EXPECT_FALSE(a.ui().click_point_btn->isEnabled());
  lose_focus(a.ui().count);
  ASSERT_EQ(repository->saves.size(), 1u);
  EXPECT_EQ(repository->saves[0].key, "Up");
  EXPECT_EQ(repository->saves[0].input_method, "mouse");
  EXPECT_EQ(repository->saves[0].split_order, "右左");
  a.ui().start_btn->click();
  EXPECT_EQ(dialogs->boxes.back(), (Box{"error", "エラー", "ページ送り設定が不正です"}));
}

TEST_F(AppTest, LoadFailureWarnsAndKeepsTheBuiltValues) {
  repository->load_failure = [] { throw InvalidValueError("設定CSVの列数が不足しています"); };
  App& a = start();
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_EQ(dialogs->boxes[0],
            (Box{"warning", "設定", "設定を読み込めませんでした: 設定CSVの列数が不足しています"}));
  EXPECT_EQ(a.settings().count, "1");
  EXPECT_EQ(a.settings().save_dir, path_to_utf8((folder / "pdfOutput").make_preferred()));
  EXPECT_TRUE(repository->saves.empty());
}

TEST_F(AppTest, SaveFailureShowsAnErrorEveryTime) {
  App& a = start();
  repository->save_failure = [] { throw FileSystemError("disk full"); };
  lose_focus(a.ui().count);
  lose_focus(a.ui().count);
  EXPECT_EQ(dialogs->boxes,
            (std::vector<Box>{{"error", "エラー", "設定を保存できません: disk full"},
                              {"error", "エラー", "設定を保存できません: disk full"}}));
}

struct RestoreCase {
  std::string name;
  std::vector<test_support::FakeWindow> windows;
  std::string title;
  std::string executable;
  WindowHandle hwnd;
  std::string label;
};

class RestoreWindow : public AppTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreWindow, FindsTheSavedWindowOrAsksForANewOne) {
  const RestoreCase& c = GetParam();
  desktop.windows = c.windows;
  desktop.processes[8] = test_support::FakeProcess{.path = "/usr/bin/other"};
  Settings s = runnable();
  s.window_title = c.title;
  s.window_executable = c.executable;
  App& a = start(s);
  EXPECT_EQ(a.target_hwnd(), c.hwnd);
  EXPECT_EQ(text(a.ui().window_label), c.label);
}

const std::string LONG_TITLE =
    "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめも";

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreWindow,
    ::testing::Values(
        RestoreCase{"Found",
                    {test_support::fake_window(0x51, "Book", 7)},
                    "Book",
                    "/usr/bin/viewer",
                    0x51,
                    "Book"},
        RestoreCase{"FoundLongTitleCut",
                    {test_support::fake_window(0x52, LONG_TITLE, 7)},
                    LONG_TITLE,
                    "/usr/bin/viewer",
                    0x52,
                    first_code_points(LONG_TITLE, 30)},
        RestoreCase{"NotOpen", {}, "Book", "/usr/bin/viewer", 0, "再選択: Book"},
        RestoreCase{"OpenTwice",
                    {test_support::fake_window(0x51, "Book", 7),
                     test_support::fake_window(0x53, "Book", 7)},
                    "Book",
                    "/usr/bin/viewer",
                    0,
                    "再選択: Book"},
        RestoreCase{"OtherExecutable",
                    {test_support::fake_window(0x51, "Book", 8)},
                    "Book",
                    "/usr/bin/viewer",
                    0,
                    "再選択: Book"},
        RestoreCase{"SavedWithoutExecutable",
                    {test_support::fake_window(0x51, "Book", 7)},
                    "Book",
                    "",
                    0,
                    "再選択: Book"},
        RestoreCase{"NotFoundLongTitleCut",
                    {},
                    LONG_TITLE,
                    "/usr/bin/viewer",
                    0,
                    "再選択: " + first_code_points(LONG_TITLE, 25)},
        RestoreCase{
            "NoSavedTitle", {test_support::fake_window(0x51, "Book", 7)}, "", "", 0, "未選択"}),
    [](const auto& test) { return test.param.name; });

TEST_F(AppTest, FailedLookUpCountsAsNotFound) {
  desktop.enumeration_fails = true;
  App& a = start(runnable());
  EXPECT_EQ(a.target_hwnd(), 0u);
  EXPECT_EQ(text(a.ui().window_label), "再選択: Book");
  EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(AppTest, RefusedStartSavesAndChangesNothing) {
  desktop.windows.clear();
  App& a = start(runnable());
  a.ui().start_btn->click();
  EXPECT_EQ(dialogs->boxes, (std::vector<Box>{{"error", "エラー", "ウィンドウ未選択"}}));
  EXPECT_TRUE(repository->saves.empty());
  EXPECT_FALSE(a.running());
  EXPECT_TRUE(a.ui().start_btn->isEnabled());
  EXPECT_TRUE(runner->requests.empty());
}

TEST_F(AppTest, RunReportsProgressAndEndsWithItsBox) {
  App& a = start(runnable());
  runner->script({{Action::Kind::PROGRESS, 25},
                  {Action::Kind::PROGRESS, 50},
                  {Action::Kind::PROGRESS, 75},
                  {Action::Kind::PROGRESS, 100},
                  {Action::Kind::RETURN, 0, CaptureResult{folder / "out" / "cap_output.pdf", 4}}});
  a.ui().start_btn->click();
  EXPECT_TRUE(a.running());
  EXPECT_EQ(repository->saves.size(), 1u) << "saved before the run";
  for (QWidget* w : std::initializer_list<QWidget*>{a.ui().start_btn, a.ui().coord_btn,
                                                    a.ui().window_btn, a.ui().left_key_btn,
                                                    a.ui().right_key_btn, a.ui().click_point_btn}) {
    EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
  }
  EXPECT_TRUE(a.ui().count->isEnabled());

  runner->release(2);
  ASSERT_TRUE(test_support::wait_until([&] { return a.ui().progress->value() == 50 * 100; }));
  a.ui().start_btn->click();  // disabled: nothing happens
  a.run_process();            // refused while running
  runner->release(3);
  ASSERT_TRUE(test_support::wait_until([&] { return !a.running(); }));
  EXPECT_EQ(runner->requests.size(), 1u);
  EXPECT_EQ(runner->requests[0].hwnd, 0x51u);
  EXPECT_EQ(dialogs->boxes, (std::vector<Box>{{"information", "完了", "PDF作成完了"}}));
  EXPECT_EQ(a.ui().progress->value(), 0);
  EXPECT_TRUE(a.ui().start_btn->isEnabled());
  EXPECT_TRUE(a.ui().coord_btn->isEnabled());
  EXPECT_TRUE(a.ui().window_btn->isEnabled());
  EXPECT_TRUE(a.ui().left_key_btn->isEnabled());
}

struct EndCase {
  std::string name;
  Action last;
  Box box;
};

class RunEnds : public AppTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RunEnds, WithTheBoxOfItsOutcome) {
  App& a = start(runnable());
  runner->script({GetParam().last});
  a.run_process();
  runner->release();
  ASSERT_TRUE(test_support::wait_until([&] { return !a.running(); }));
  EXPECT_EQ(dialogs->boxes, std::vector<Box>{GetParam().box});
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, RunEnds,
    ::testing::Values(
        EndCase{"Cancelled", {Action::Kind::RETURN}, {"information", "中断", "処理を中断しました"}},
        EndCase{"BookEnded",
                {Action::Kind::RETURN, 0, CaptureResult{"out/cap_output.pdf", 7, true}},
                {"information", "完了", "ページが変わらなくなったため、7 ページで終了しました"}},
        EndCase{"PdfKeptBesideAHeldOne",
                {Action::Kind::RETURN, 0, CaptureResult{"out/cap_output (2).pdf", 3}},
                // The box's text stays as it is; its summary names the file.
                {"information", "完了", "PDF作成完了"}},
        EndCase{"Failed",
                {Action::Kind::FAIL, 0, std::nullopt,
                 "対象ウィンドウからフォーカスが移動したため中断しました"},
                {"error", "エラー", "対象ウィンドウからフォーカスが移動したため中断しました"}}),
    [](const auto& test) { return test.param.name; });

TEST(CompletionBox, SummarisesThePdfAndCountsAndListsTheWarnings) {
  struct Case {
    std::string name;
    CaptureResult result;
    bool cover;
    std::vector<std::string> warnings;
    CompletionBox expected;
  };
  const fs::path pdf = fs::path("out") / "cap_output.pdf";
  const fs::path beside = fs::path("out") / "cap_output (2).pdf";
  const std::string saved = path_to_utf8(pdf) + " に 4 ページを保存しました";
  const std::string ended = "ページが変わらなくなったため、4 ページで終了しました";
  const Case cases[] = {
      {"plain", {pdf, 4}, false, {}, {"完了", "PDF作成完了", {saved}, {}}},
      {"cover",
       {pdf, 4},
       true,
       {},
       {"完了", "PDF作成完了", {path_to_utf8(pdf) + " に表紙と 4 ページを保存しました"}, {}}},
      {"held",
       {beside, 4},
       false,
       {},
       {"完了",
        "PDF作成完了",
        {path_to_utf8(beside) + " に 4 ページを保存しました",
         "cap_output.pdf は他のアプリが開いているため置き換えられませんでした。新しいPDFは "
         "cap_output (2).pdf として保存しました"},
        {}}},
      {"warnings",
       {pdf, 4},
       false,
       {"cap_0002.png は前のページと同じです", "cap_0003.png は前のページと同じです"},
       {"完了",
        "PDF作成完了",
        {saved, "警告が 2 件あります。一覧は詳細にあります"},
        {"cap_0002.png は前のページと同じです", "cap_0003.png は前のページと同じです"}}},
      // The service warns of a page without text as it puts it in the result: listed once.
      {"page without text",
       {pdf, 4, false, {"cap_0003.png: 読めません"}},
       false,
       {"cap_0003.png の文字を認識できませんでした: 読めません"},
       {"完了",
        "PDF作成完了",
        {saved, "警告が 1 件あります。一覧は詳細にあります"},
        {"cap_0003.png の文字を認識できませんでした: 読めません"}}},
      // Reaching the end of the book is how a waiting run ends: the box says so, no warning.
      {"early end is no warning",
       {pdf, 4, true},
       false,
       {"cap_0004.png は画面の変化が止まらないまま撮影しました"},
       {"完了",
        ended,
        {saved, "警告が 1 件あります。一覧は詳細にあります"},
        {"cap_0004.png は画面の変化が止まらないまま撮影しました"}}},
      {"early end alone", {pdf, 4, true}, false, {}, {"完了", ended, {saved}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CompletionBox box = completion_box(c.result, c.cover, c.warnings);
    EXPECT_EQ(box.title, c.expected.title);
    EXPECT_EQ(box.text, c.expected.text);
    EXPECT_EQ(box.summary, c.expected.summary);
    EXPECT_EQ(box.details, c.expected.details);
  }
}

struct OpenCase {
  std::string name;
  CompletionChoice choice;
  bool opens;
  std::vector<std::string> opened;  // relative to the test's folder
  bool error;
};

class CompletionOpens : public AppTest, public ::testing::WithParamInterface<OpenCase> {};

// The box's buttons open the PDF or its folder through the desktop; a failure says so.
TEST_P(CompletionOpens, WhatTheUserChose) {
  const OpenCase& c = GetParam();
  App& a = start(runnable());
  dialogs->choice = c.choice;
  dialogs->opens = c.opens;
  runner->script({{Action::Kind::RETURN, 0, CaptureResult{folder / "out" / "cap_output.pdf", 4}}});
  a.run_process();
  runner->release();
  ASSERT_TRUE(test_support::wait_until([&] { return !a.running(); }));
  std::vector<std::string> expected;
  // Joined part by part, as the program joins them: "/" inside `name` is no separator of
  // Windows's own form.
  for (const std::string& name : c.opened) {
    fs::path opened = folder.path();
    for (const fs::path& part : fs::path(name)) opened /= part;
    expected.push_back(path_to_utf8(opened));
  }
  EXPECT_EQ(dialogs->opened, expected);
  ASSERT_EQ(dialogs->boxes.size(), c.error ? 2u : 1u);
  if (c.error) {
    EXPECT_EQ(dialogs->boxes[1].text, "開けません: " + expected[0]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Choices, CompletionOpens,
    ::testing::Values(
        OpenCase{"Ok", CompletionChoice::OK, true, {}, false},
        OpenCase{"Pdf", CompletionChoice::OPEN_PDF, true, {"out/cap_output.pdf"}, false},
        OpenCase{"Folder", CompletionChoice::OPEN_FOLDER, true, {"out"}, false},
        OpenCase{"Failed", CompletionChoice::OPEN_PDF, false, {"out/cap_output.pdf"}, true}),
    [](const auto& test) { return test.param.name; });

// The service's warnings reach the box's details and, with the box's lines, the log beside
// config.csv; a failed run's warnings reach the log too.
TEST_F(AppTest, WarningsReachTheBoxAndTheLog) {
  App& a = start(runnable());
  const fs::path pdf = folder / "out" / "cap_output.pdf";
  runner->script({{Action::Kind::WARN, 0, std::nullopt, "cap_0002.png は前のページと同じです"},
                  {Action::Kind::RETURN, 0, CaptureResult{pdf, 2}}});
  a.run_process();
  runner->release(2);
  ASSERT_TRUE(test_support::wait_until([&] { return !a.running(); }));
  ASSERT_EQ(dialogs->completions.size(), 1u);
  EXPECT_EQ(dialogs->completions[0].details,
            std::vector<std::string>{"cap_0002.png は前のページと同じです"});

  runner->script({{Action::Kind::WARN, 0, std::nullopt, "cap_0001.png は前のページと同じです"},
                  {Action::Kind::FAIL, 0, std::nullopt, "ディスクがいっぱいです"}});
  a.run_process();
  runner->release(2);
  ASSERT_TRUE(test_support::wait_until([&] { return !a.running(); }));
  EXPECT_EQ(dialogs->boxes.back(), (Box{"error", "エラー", "ディスクがいっぱいです"}));

  const std::string log = test_support::read_bytes(a.config_path().parent_path() / "folivex.log");
  const std::string expected_runs =
      "  PDF作成完了\n  " + path_to_utf8(pdf) +
      " に 2 ページを保存しました\n  警告が 1 件あります。一覧は詳細にあります\n  cap_0002.png "
      "は前のページと同じです\n== ";
  EXPECT_NE(log.find(expected_runs), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with("\n  ディスクがいっぱいです\n  cap_0001.png は前のページと同じです\n"))
      << log;
  EXPECT_TRUE(log.starts_with("== ")) << log;
}

// The run's question waits for the user; the answer goes back to it.
TEST_F(AppTest, TheRunsQuestionIsAskedAndAnswered) {
  App& a = start(runnable());
  for (const bool answer : {true, false}) {
    dialogs->boxes.clear();
    dialogs->answer = answer;
    runner->script({{Action::Kind::ASK, 0, std::nullopt, "続けますか？"}, {Action::Kind::RETURN}});
    a.run_process();
    runner->release(2);
    ASSERT_TRUE(test_support::wait_until([&] { return !a.running(); }));
    EXPECT_EQ(dialogs->boxes.at(0), (Box{"question", "確認", "続けますか？"}));
    EXPECT_EQ(runner->answers.back(), answer);
  }
}

TEST_F(AppTest, ClosingWhileTheRunAsksAnswersNo) {
  App& a = start(runnable());
  runner->script({{Action::Kind::ASK, 0, std::nullopt, "続けますか？"}, {Action::Kind::RETURN}});
  dialogs->answer = true;
  a.root()->show();
  a.run_process();
  runner->release(2);
  QPointer<QWidget> root = a.root();
  root->close();
  ASSERT_TRUE(test_support::wait_until([&] { return root.isNull(); }));
  EXPECT_EQ(runner->answers, std::vector<bool>{false});
  EXPECT_TRUE(dialogs->boxes.empty());
}

// The folder chosen for 続きから goes with the runs until 続きから is unticked.
TEST_F(AppTest, AChosenContinueFolderGoesWithTheRunsUntilUnticked) {
  App& a = start(runnable());
  const auto run_once = [&] {
    runner->script({{Action::Kind::RETURN}});
    a.run_process();
    runner->release();
    return test_support::wait_until([&] { return !a.running(); });
  };
  dialogs->folder = "/books/captures_20260101_120000_1";
  a.choose_continue_folder();
  ASSERT_TRUE(run_once());
  EXPECT_EQ(runner->requests.back().continue_folder, "/books/captures_20260101_120000_1");
  EXPECT_TRUE(runner->requests.back().settings.continue_run);

  a.ui().continue_check->click();
  a.ui().continue_check->click();
  EXPECT_EQ(a.ui().continue_check->text(), "続きから");
  ASSERT_TRUE(run_once());
  EXPECT_EQ(runner->requests.back().continue_folder, "");
  EXPECT_TRUE(runner->requests.back().settings.continue_run);
}

TEST_F(AppTest, ChangesDuringARunAreSavedButDoNotReachIt) {
  App& a = start(runnable());
  runner->script({{Action::Kind::RETURN}});
  a.run_process();
  a.ui().count->setText("9");
  lose_focus(a.ui().count);
  EXPECT_EQ(repository->saves.back().count, "9");
  runner->release();
  ASSERT_TRUE(test_support::wait_until([&] { return !a.running(); }));
  EXPECT_EQ(runner->requests[0].settings.count, "1");
}

TEST_F(AppTest, ClosingDuringARunCancelsItSilentlyAndDestroysTheWindowAfterTheWorker) {
  App& a = start(runnable());
  runner->script({{Action::Kind::WAIT_FOR_CANCEL}});
  a.root()->show();
  a.run_process();
  runner->release();
  QPointer<QWidget> root = a.root();
  root->close();
  EXPECT_TRUE(root->isHidden());
  ASSERT_TRUE(test_support::wait_until([&] { return root.isNull(); }));
  EXPECT_TRUE(dialogs->boxes.empty());
  EXPECT_TRUE(repository->saves.size() == 1u) << "only the save at the start";
  EXPECT_EQ(abandoned, 0);
}

// A run stuck in a call that the cancel cannot end (a save to a stalled network folder) still
// lets a closed window end the program, once the grace time has passed, and only once.
TEST_F(AppTest, ClosingEndsTheProgramWhenTheRunDoesNotEnd) {
  App& a = start(runnable());
  runner->script({{Action::Kind::PROGRESS, 50}});  // never released while the window closes
  a.root()->show();
  a.run_process();
  QPointer<QWidget> root = a.root();
  QElapsedTimer closed;
  closed.start();
  root->close();
  ASSERT_TRUE(test_support::wait_until([&] { return abandoned > 0; }, CLOSE_GRACE_MS + 5000));
  EXPECT_GE(closed.elapsed(), CLOSE_GRACE_MS);
  test_support::wait_until([] { return false; }, 4 * POLL_MS);
  EXPECT_EQ(abandoned, 1);
  EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(AppTest, ClosingWhenIdleDestroysTheWindowAtTheNextTick) {
  App& a = start();
  QPointer<QWidget> root = a.root();
  a.close();
  ASSERT_TRUE(test_support::wait_until([&] { return root.isNull(); }, 2000));
  EXPECT_TRUE(repository->saves.empty());
}

TEST_F(AppTest, MissingDesktopFailsTheStartUntilItCanBeMade) {
  int attempts = 0;
  make_desktop = [&]() -> std::unique_ptr<Desktop> {
    ++attempts;
    throw PlatformError("no X display");
  };
  runner = nullptr;
  App& a = start(runnable());
  a.run_process();
  a.run_process();
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(dialogs->boxes, (std::vector<Box>{{"error", "エラー", "no X display"},
                                              {"error", "エラー", "no X display"}}));
  EXPECT_FALSE(a.running());
  EXPECT_TRUE(repository->saves.empty());
  runner = std::make_shared<test_support::ControlledRunner>();  // for TearDown
}

TEST_F(AppTest, ConfirmedRectangleIsShownAndSavedTwice) {
  Settings s = runnable();
  App& a = start(s);
  pickers->rect = Rect{100, 200, 900, 1300};
  pickers->while_open = [&] { EXPECT_FALSE(a.ui().coord_btn->isEnabled()); };
  a.ui().coord_btn->click();
  EXPECT_EQ(pickers->rect_starts, (std::vector<std::optional<Rect>>{Rect{0, 0, 10, 10}}));
  EXPECT_EQ(text(a.ui().coord_label), "(100, 200, 900, 1300)");
  EXPECT_EQ(a.coords(), (Rect{100, 200, 900, 1300}));
  EXPECT_EQ(repository->saves.size(), 2u);
  EXPECT_TRUE(a.ui().coord_btn->isEnabled());
}

TEST_F(AppTest, CancelledRectangleChangesNothingButSavesOnce) {
  App& a = start(runnable());
  a.ui().coord_btn->click();
  EXPECT_EQ(text(a.ui().coord_label), "(0, 0, 10, 10)");
  EXPECT_EQ(repository->saves.size(), 1u);
  EXPECT_TRUE(a.ui().coord_btn->isEnabled());
}

TEST_F(AppTest, ClickPointPickSavesOnceAndCancelSavesNothing) {
  App& a = start();
  a.ui().click_point_btn->click();
  EXPECT_TRUE(repository->saves.empty());
  EXPECT_EQ(text(a.ui().click_point_label), "未指定：クリック位置を選択してください");
  EXPECT_TRUE(a.ui().click_point_btn->isEnabled());
  pickers->point = Point{1700, 540};
  pickers->while_open = [&] { EXPECT_FALSE(a.ui().click_point_btn->isEnabled()); };
  a.ui().click_point_btn->click();
  EXPECT_EQ(repository->saves.size(), 1u);
  EXPECT_EQ(repository->saves[0].click_point, (Point{1700, 540}));
  EXPECT_EQ(text(a.ui().click_point_label), "クリック位置 (1700, 540)");
  EXPECT_TRUE(a.ui().click_point_btn->isEnabled());
}

TEST_F(AppTest, ChosenWindowTakesItsExecutableFromASecondEnumeration) {
  App& a = start();
  desktop.windows.push_back(test_support::fake_window(0x60, LONG_TITLE, 7));
  pickers->window = ChosenWindow{0x60, LONG_TITLE};
  a.ui().window_btn->click();
  EXPECT_EQ(a.target_hwnd(), 0x60u);
  EXPECT_EQ(text(a.ui().window_label), first_code_points(LONG_TITLE, 30));
  ASSERT_EQ(repository->saves.size(), 1u);
  EXPECT_EQ(repository->saves[0].window_title, LONG_TITLE);
  EXPECT_EQ(repository->saves[0].window_executable, "/usr/bin/viewer");
  EXPECT_TRUE(a.ui().window_btn->isEnabled());
}

// A window whose owner excluded it from screenshots is not taken: the chooser's result is
// refused with the reason, and the window chosen before stays.
TEST_F(AppTest, AWindowExcludedFromCaptureIsRefusedWithItsReason) {
  App& a = start();
  desktop.windows.push_back(test_support::fake_window(0x60, "Protected", 7));
  desktop.windows.back().capture_excluded = true;
  pickers->window = ChosenWindow{0x60, "Protected"};
  a.ui().window_btn->click();
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_EQ(dialogs->boxes[0].text, "このウィンドウは画面の撮影を許可していません");
  EXPECT_NE(a.target_hwnd(), 0x60u);
  EXPECT_EQ(text(a.ui().window_label), "未選択");
  EXPECT_TRUE(repository->saves.empty());
}

TEST_F(AppTest, WindowClosedBeforeTheSecondEnumerationIsSavedWithoutExecutable) {
  App& a = start();
  pickers->window = ChosenWindow{0x99, "Gone"};
  a.ui().window_btn->click();
  ASSERT_EQ(repository->saves.size(), 1u);
  EXPECT_EQ(repository->saves[0].window_executable, "");
}

TEST_F(AppTest, FailingEnumerationAfterAChoiceShowsAnError) {
  App& a = start();
  pickers->window = ChosenWindow{0x51, "Book"};
  desktop.enumeration_fails = true;
  a.ui().window_btn->click();
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_EQ(dialogs->boxes[0].title, "エラー");
  EXPECT_EQ(a.target_hwnd(), 0x51u);
  EXPECT_EQ(text(a.ui().window_label), "未選択");
  EXPECT_TRUE(repository->saves.empty());
  EXPECT_TRUE(a.ui().window_btn->isEnabled());
}

TEST_F(AppTest, ChooserClosedWithoutAChoiceChangesNothing) {
  App& a = start();
  a.ui().window_btn->click();
  EXPECT_TRUE(repository->saves.empty());
  EXPECT_EQ(text(a.ui().window_label), "未選択");
}

// The three picker buttons, for tests that go through each of them.
struct PickerButton {
  const char* name;
  QPushButton* MainWindowUi::*button;
};
constexpr PickerButton PICKER_BUTTONS[] = {
    {"座標選択", &MainWindowUi::coord_btn},
    {"クリック位置選択", &MainWindowUi::click_point_btn},
    {"ウィンドウ選択", &MainWindowUi::window_btn},
};

// A runnable record with every picker button enabled.
Settings with_click_point(Settings s) {
  s.input_method = "click";
  s.click_point = Point{3, 4};
  return s;
}

// While a picker is open, Start and the other pickers wait: a run started meanwhile would keep
// the window or rectangle that the picker's result replaces a moment later.
TEST_F(AppTest, WhileAPickerIsOpenStartAndTheOtherPickersWait) {
  App& a = start(with_click_point(runnable()));
  pickers->rect = Rect{1, 2, 30, 40};
  pickers->window = ChosenWindow{0x51, "Book"};
  for (const PickerButton& picker : PICKER_BUTTONS) {
    SCOPED_TRACE(picker.name);
    pickers->while_open = [&] {
      for (const PickerButton& other : PICKER_BUTTONS) {
        EXPECT_FALSE((a.ui().*other.button)->isEnabled()) << other.name;
      }
      EXPECT_FALSE(a.ui().start_btn->isEnabled());
      a.run_process();
      EXPECT_FALSE(a.running());
    };
    (a.ui().*picker.button)->click();
    for (const PickerButton& other : PICKER_BUTTONS) {
      EXPECT_TRUE((a.ui().*other.button)->isEnabled()) << other.name;
    }
    EXPECT_TRUE(a.ui().start_btn->isEnabled());
  }
  EXPECT_TRUE(runner->requests.empty());
}

// Closing the main window while a picker waits destroys the window (and the picker, its child)
// inside the picker's wait; the action must then touch nothing of it. Run under ASan.
TEST_F(AppTest, ClosingWhileAPickerIsOpenEndsCleanlyInEveryOrder) {
  enum class Order { CLOSE, START_THEN_CLOSE };
  for (const PickerButton& picker : PICKER_BUTTONS) {
    for (const Order order : {Order::CLOSE, Order::START_THEN_CLOSE}) {
      SCOPED_TRACE(::testing::Message() << picker.name << " order " << int(order));
      runner = std::make_shared<test_support::ControlledRunner>();
      dialogs->boxes.clear();
      repository->saves.clear();
      App& a = start(with_click_point(runnable()));
      pickers->rect = Rect{1, 2, 30, 40};
      pickers->point = Point{5, 6};
      pickers->window = ChosenWindow{0x51, "Book"};
      runner->script({{Action::Kind::WAIT_FOR_CANCEL}});
      QPointer<QWidget> root = a.root();
      pickers->while_open = [&] {
        if (order == Order::START_THEN_CLOSE) {
          a.run_process();  // refused while the picker is open
          EXPECT_FALSE(a.running());
        }
        a.close();
        ASSERT_TRUE(test_support::wait_until([&] { return root.isNull(); }));
      };
      // The picker's own button is disabled while it is open; the action is what it runs.
      (a.ui().*picker.button)->click();
      EXPECT_TRUE(root.isNull());
      EXPECT_TRUE(repository->saves.empty());
      EXPECT_TRUE(dialogs->boxes.empty());
      EXPECT_TRUE(runner->requests.empty());
      runner->release(100);
      app.reset();
    }
  }
}

// A platform failure while a picker opens (no XTEST, a failed MIT-SHM attach) is shown as an
// error; the window stays usable and nothing is saved.
TEST_F(AppTest, APickerThatFailsShowsItsErrorAndLeavesTheWindowUsable) {
  App& a = start(with_click_point(runnable()));
  pickers->while_open = [] { throw PlatformError("共有メモリを使えません"); };
  for (const PickerButton& picker : PICKER_BUTTONS) {
    SCOPED_TRACE(picker.name);
    dialogs->boxes.clear();
    (a.ui().*picker.button)->click();
    EXPECT_EQ(dialogs->boxes, (std::vector<Box>{{"error", "エラー", "共有メモリを使えません"}}));
    EXPECT_TRUE((a.ui().*picker.button)->isEnabled());
  }
  EXPECT_EQ(a.coords(), (Rect{0, 0, 10, 10}));
  EXPECT_TRUE(repository->saves.empty());
  EXPECT_TRUE(a.root()->isEnabled());
}

// Closing hides the window and so takes the focus from the field being typed into, while the
// field's own save on losing it is skipped: its value must be saved all the same, once.
TEST_F(AppTest, AValueTypedIntoAFieldIsSavedWhenTheWindowCloses) {
  const struct {
    QLineEdit* MainWindowUi::*field;
    std::string Settings::*value;
  } fields[] = {{&MainWindowUi::save_entry, &Settings::save_dir},
                {&MainWindowUi::count, &Settings::count},
                {&MainWindowUi::interval, &Settings::interval}};
  for (const auto& f : fields) {
    repository->saves.clear();
    App& a = start();
    a.root()->show();
    (a.ui().*f.field)->setFocus();
    (a.ui().*f.field)->setText("7");
    QPointer<QWidget> root = a.root();
    root->close();
    ASSERT_TRUE(test_support::wait_until([&] { return root.isNull(); }));
    ASSERT_EQ(repository->saves.size(), 1u);
    EXPECT_EQ(repository->saves[0].*f.value, "7");
    app.reset();
  }
}

// Window titles are other programs' text: markup in them is shown, not obeyed.
TEST_F(AppTest, WindowTitlesAreShownAsPlainText) {
  const std::string title = "<b>Book</b> <div> – HTML";
  desktop.windows = {test_support::fake_window(0x51, title, 7)};
  Settings s = runnable();
  s.window_title = title;
  App& a = start(s);
  EXPECT_EQ(text(a.ui().window_label), title);
  EXPECT_EQ(a.ui().window_label->textFormat(), Qt::PlainText);
  EXPECT_EQ(a.ui().coord_label->textFormat(), Qt::PlainText);
}

// The default output folder is shown with the platform's own separators (on Windows Qt gives
// the program's folder with "/", to which "\pdfOutput" was appended).
TEST_F(AppTest, DefaultOutputFolderShowsNativeSeparators) {
  App& a = start();
  // As text: paths that compare equal may still differ in their separators.
  EXPECT_EQ(a.ui().save_entry->text().toStdString(),
            path_to_utf8((folder.path() / "pdfOutput").make_preferred()));
}

}  // namespace
}  // namespace folivex

namespace folivex {
namespace {

// ページを自動検出: the search runs beside the window; the overlay then opens at the page found,
// and the notes and failures are shown as boxes.
constexpr Rect FOUND{120, 80, 700, 900};
constexpr Rect EARLIER{0, 0, 10, 10};  // of runnable()

TEST_F(AppTest, PageSearchOpensTheOverlayAtThePageOrSaysWhyNot) {
  struct Case {
    std::string name;
    std::function<PageSearch(CancelSignal&)> answer;
    std::optional<Rect> confirmed;  // how the overlay is left
    std::vector<std::optional<Rect>> overlay_starts;
    Rect coords;
    std::vector<Box> boxes;
  };
  const Case cases[] = {
      {"found and adjusted",
       [](CancelSignal&) { return PageSearch{.page = FOUND}; },
       Rect{118, 80, 702, 900},
       {FOUND},
       Rect{118, 80, 702, 900},
       {}},
      {"found and left with Esc",
       [](CancelSignal&) { return PageSearch{.page = FOUND}; },
       std::nullopt,
       {FOUND},
       EARLIER,
       {}},
      {"found by a click, which the user is told first",
       [](CancelSignal&) { return PageSearch{.page = FOUND, .notes = {CLICK_MOVED_ON_MESSAGE}}; },
       FOUND,
       {FOUND},
       FOUND,
       {{"information", "ページを自動検出", CLICK_MOVED_ON_MESSAGE}}},
      {"nothing changed",
       [](CancelSignal&) { return PageSearch{.notes = {NO_PAGE_CHANGE_MESSAGE}}; },
       FOUND,
       {},
       EARLIER,
       {{"information", "ページを自動検出", "ページの変化が見つかりませんでした"}}},
      {"the window went away",
       [](CancelSignal&) -> PageSearch {
         throw RunTimeError("対象ウィンドウからフォーカスが移動したため中断しました");
       },
       FOUND,
       {},
       EARLIER,
       {{"error", "エラー", "対象ウィンドウからフォーカスが移動したため中断しました"}}},
      {"cancelled with Esc",
       [](CancelSignal&) { return PageSearch{.cancelled = true}; },
       FOUND,
       {},
       EARLIER,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    searcher = std::make_shared<test_support::FakePageSearcher>();
    searcher->answer = c.answer;
    pickers->rect_starts.clear();
    pickers->rect = c.confirmed;
    dialogs->boxes.clear();
    repository->saves.clear();
    App& a = start(runnable());
    const Settings shown = a.settings();
    a.ui().page_btn->click();
    EXPECT_FALSE(a.ui().page_btn->isEnabled());
    ASSERT_TRUE(test_support::wait_until([&] { return a.ui().page_btn->isEnabled(); }));
    ASSERT_EQ(searcher->requests.size(), 1u);
    EXPECT_EQ(searcher->requests[0].hwnd, 0x51u);
    EXPECT_EQ(searcher->requests[0].settings, shown);
    EXPECT_EQ(pickers->rect_starts, c.overlay_starts);
    EXPECT_EQ(a.coords(), c.coords);
    EXPECT_EQ(text(a.ui().coord_label), rect_text(c.coords));
    EXPECT_EQ(dialogs->boxes, c.boxes);
    if (c.coords != EARLIER) {
      EXPECT_EQ(repository->saves.back().coords, c.coords);
    }
    app.reset();
  }
}

// Start and the pickers wait for the search, which turns the page under them; closing the
// window cancels it without a box.
TEST_F(AppTest, WhileThePageIsSearchedStartAndThePickersWaitAndClosingCancelsIt) {
  std::atomic<bool> searching = false;
  searcher->answer = [&](CancelSignal& cancel) {
    searching = true;
    cancel.wait(1e300);
    return PageSearch{.cancelled = true};
  };
  App& a = start(with_click_point(runnable()));
  a.ui().page_btn->click();
  ASSERT_TRUE(test_support::wait_until([&] { return searching.load(); }));
  for (QPushButton* button : {a.ui().start_btn, a.ui().coord_btn, a.ui().page_btn,
                              a.ui().window_btn, a.ui().click_point_btn}) {
    EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
  }
  a.run_process();
  a.find_page();
  EXPECT_FALSE(a.running());
  QPointer<QWidget> root = a.root();
  a.close();
  ASSERT_TRUE(test_support::wait_until([&] { return root.isNull(); }));
  EXPECT_EQ(searcher->requests.size(), 1u);
  EXPECT_TRUE(runner->requests.empty());
  EXPECT_TRUE(pickers->rect_starts.empty());
  EXPECT_TRUE(dialogs->boxes.empty());
}

// Without a chosen window the search refuses as 開始 does, before the desktop is touched.
TEST_F(AppTest, PageSearchWithoutAWindowSaysSo) {
  searcher = nullptr;
  make_desktop = [&] { return std::make_unique<WindowsDesktop>(*facilities); };
  App& a = start();
  desktop.calls.clear();
  a.ui().page_btn->click();
  ASSERT_TRUE(test_support::wait_until([&] { return a.ui().page_btn->isEnabled(); }));
  EXPECT_EQ(dialogs->boxes, (std::vector<Box>{{"error", "エラー", "ウィンドウ未選択"}}));
  EXPECT_TRUE(desktop.calls.empty());
  EXPECT_TRUE(pickers->rect_starts.empty());
}

}  // namespace
}  // namespace folivex
