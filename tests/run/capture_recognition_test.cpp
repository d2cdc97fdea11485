#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>

#include "core/errors.h"
#include "core/replacement_file.h"
#include "fake_desktop.h"
#include "images/image_library.h"
#include "pdf/page_png.h"
#include "recognition/page_text.h"
#include "run/capture_folder.h"
#include "run/capture_service.h"
#include "support/temp_folder.h"
#include "support/test_images.h"
#include "support/vips_images.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;
using test_support::FakeDesktop;
using test_support::FakeDocumentWriter;
using ::testing::ElementsAre;

constexpr WindowHandle WINDOW = 77;

// One line of text naming the page file.
PageText text_of(const fs::path& page) {
  return PageText{6, 4, {TextBlock{{TextLine{{TextWord{page.filename().string(), {}}}, {}, 0}}}}};
}

// The text the writer was given for each page, "(none)" for a page without.
std::vector<std::string> texts_of(const FakeDocumentWriter::Call& call) {
  std::vector<std::string> texts;
  for (const auto& text : call.texts) texts.push_back(text ? page_text(*text) : "(none)");
  return texts;
}

// Records what the run asks of recognition; a page recognises as its own name unless it is
// one of `failing`. `calls` also notes when the run turned pages, through the desktop.
class FakeRecognition : public RunRecognition {
 public:
  explicit FakeRecognition(std::vector<std::string>& calls) : _calls(calls) {}

  std::set<std::string> failing;
  std::function<void(const std::string&)> missing_data;
  // Set while waiting for the pages, to stand for Esc pressed then.
  CancelSignal* cancel_while_finishing = nullptr;

  void begin(const std::string& language) override {
    note("begin " + language);
    if (missing_data) missing_data(language);
  }
  void page_saved(const fs::path& page, double dpi) override {
    note("page " + page.filename().string() + " " + std::to_string(int(dpi)));
  }
  void pages_taken() override { note("pages_taken"); }
  bool finish(const CancelSignal& cancel, const Progress& progress) override {
    note("finish");
    const std::size_t total = count_of("page ");
    for (std::size_t done = 0; done <= total; ++done) {
      if (done == 1 && cancel_while_finishing) cancel_while_finishing->set();
      if (cancel.is_set()) return false;
      progress(done, total);
    }
    return true;
  }
  RecognitionOutcome outcome(const fs::path& page) const override {
    if (failing.contains(page.filename().string())) return {page, std::nullopt, "読めません"};
    return {page, text_of(page), ""};
  }
  void end() override { note("end"); }

  // Called on the saver's thread too.
  void note(const std::string& call) {
    const std::lock_guard lock(_mutex);
    _calls.push_back(call);
  }

 private:
  std::size_t count_of(const std::string& prefix) {
    const std::lock_guard lock(_mutex);
    return std::size_t(std::count_if(_calls.begin(), _calls.end(), [&](const std::string& call) {
      return call.starts_with(prefix);
    }));
  }

  std::vector<std::string>& _calls;
  std::mutex _mutex;
};

// Publishes a stand-in PDF where the call says, as a document writer does.
std::optional<fs::path> write_pdf(const FakeDocumentWriter::Call& call) {
  test_support::write_bytes(call.destination, "PDF");
  return call.destination;
}

class RecognisingRun : public ::testing::Test {
 protected:
  Settings settings(const std::string& count, const std::string& language = "jpn") const {
    return Settings{.save_dir = fs::path(folder.path() / "out").string(),
                    .key = "Right",
                    .count = count,
                    .interval = "0",
                    .coords = Rect{10, 20, 16, 24},
                    .input_method = "keyboard",
                    .recognition_language = language};
  }

  std::optional<CaptureResult> run(const Settings& s) {
    return service.run(CaptureRequest{s, WINDOW}, cancel,
                       [this](double percent) { progress.push_back(percent); });
  }

  // The recognition's calls, with the desktop's page turns among them.
  std::vector<std::string> calls;
  test_support::TempFolder folder;
  FakeDesktop desktop;
  FakeDocumentWriter writer;
  FakeRecognition recognition{calls};
  std::vector<std::string> warnings;
  std::vector<std::string> statuses;
  CaptureService service{desktop,
                         writer,
                         0.0,
                         steady_clock(),
                         [this](const std::string& text) { warnings.push_back(text); },
                         &recognition,
                         [this](const std::string& text) { statuses.push_back(text); }};
  CancelSignal cancel;
  std::vector<double> progress;
};

TEST_F(RecognisingRun, RecognisesEachPageOnceSavedThenWritesTheTextWithThePdf) {
  desktop.hooks["turn_page"] = [this] { recognition.note("turned"); };
  desktop.dpi = 144.0;

  const std::optional<CaptureResult> result = run(settings("3", "jpn_vert"));

  ASSERT_TRUE(result);
  EXPECT_TRUE(result->unrecognised.empty());
  // A page is handed over while the next page turns, at the latest before the turn after.
  std::vector<std::string> in_order = calls;
  std::erase(in_order, "turned");
  EXPECT_THAT(in_order,
              ElementsAre("begin jpn_vert", "page cap_0001.png 144", "page cap_0002.png 144",
                          "page cap_0003.png 144", "pages_taken", "finish", "end"));
  const auto at = [this](const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
  };
  const auto second_turn =
      std::find(std::find(calls.begin(), calls.end(), "turned") + 1, calls.end(), "turned") -
      calls.begin();
  EXPECT_LT(at("page cap_0001.png 144"), second_turn);
  EXPECT_THAT(statuses,
              ElementsAre("文字認識 0/3", "文字認識 1/3", "文字認識 2/3", "文字認識 3/3"));
  EXPECT_EQ(progress.back(), 100.0);
  ASSERT_EQ(writer.calls.size(), 1u);
  EXPECT_THAT(texts_of(writer.calls[0]),
              ElementsAre("cap_0001.png", "cap_0002.png", "cap_0003.png"));
  EXPECT_EQ(test_support::read_bytes(folder / "out" / "cap_output.txt"),
            "cap_0001.png\n\fcap_0002.png\n\fcap_0003.png\n");
}

// A continued run recognises the pages it keeps too: the text file holds the whole book.
TEST_F(RecognisingRun, AContinuedRunRecognisesTheKeptPagesFirst) {
  const fs::path kept = folder / "out" / "captures_20260101_120000_1";
  fs::create_directories(kept);
  for (int page = 1; page <= 2; ++page) {
    save_page_png(test_support::patterned_screenshot(6, 4, 100 + page), ColumnRange{0, 6},
                  kept / page_file_name(std::size_t(page)), 96.0);
  }
  Settings s = settings("1");
  s.continue_run = true;

  ASSERT_TRUE(run(s));

  EXPECT_THAT(calls, ElementsAre("begin jpn", "page cap_0001.png 96", "page cap_0002.png 96",
                                 "page cap_0003.png 96", "pages_taken", "finish", "end"));
  EXPECT_EQ(test_support::read_bytes(folder / "out" / "cap_output.txt"),
            "cap_0001.png\n\fcap_0002.png\n\fcap_0003.png\n");
}

TEST_F(RecognisingRun, APageThatCannotBeReadGoesInWithoutTextAndIsNamed) {
  recognition.failing = {"cap_0002.png"};
  const std::optional<CaptureResult> result = run(settings("3"));
  ASSERT_TRUE(result);
  EXPECT_THAT(result->unrecognised, ElementsAre("cap_0002.png: 読めません"));
  EXPECT_THAT(warnings, ElementsAre("cap_0002.png の文字を認識できませんでした: 読めません"));
  ASSERT_EQ(writer.calls.size(), 1u);
  EXPECT_THAT(texts_of(writer.calls[0]), ElementsAre("cap_0001.png", "(none)", "cap_0003.png"));
}

TEST_F(RecognisingRun, MissingLanguageDataStopsTheRunBeforeAnythingHappens) {
  recognition.missing_data = [](const std::string& language) {
    throw FileSystemError("文字認識の言語データがありません: " + language);
  };
  EXPECT_THROW(run(settings("3", "eng")), FileSystemError);
  EXPECT_EQ(desktop.count_of("activate"), 0);
  EXPECT_EQ(desktop.count_of("capture"), 0);
  EXPECT_FALSE(fs::exists(folder / "out" / "cap_output.pdf"));
  EXPECT_TRUE(fs::is_empty(folder / "out"));
  EXPECT_THAT(calls, ElementsAre("begin eng"));
}

TEST_F(RecognisingRun, EscWhileRecognisingKeepsThePagesAndTheEarlierPdf) {
  fs::create_directories(folder / "out");
  test_support::write_bytes(folder / "out" / "cap_output.pdf", "earlier");
  writer.result = write_pdf;
  recognition.cancel_while_finishing = &cancel;
  EXPECT_EQ(run(settings("2")), std::nullopt);
  EXPECT_TRUE(writer.calls.empty());
  EXPECT_EQ(test_support::read_bytes(folder / "out" / "cap_output.pdf"), "earlier");
  EXPECT_FALSE(fs::exists(folder / "out" / "cap_output.txt"));
  const std::vector<std::string> names = test_support::names_in(folder / "out");
  ASSERT_EQ(names.size(), 2u) << "the earlier PDF and the capture folder";
  EXPECT_THAT(test_support::names_in(folder / "out" / names[1]),
              ElementsAre("cap_0001.png", "cap_0002.png"));
  EXPECT_EQ(calls.back(), "end");
}

// The text file always belongs to the PDF of its name: a PDF kept beside a held one gets its own
// text file, and a PDF without text leaves no earlier text beside it.
TEST_F(RecognisingRun, TheTextFileTakesThePdfsName) {
  fs::create_directories(folder / "out");
  test_support::write_bytes(folder / "out" / "cap_output.txt", "the earlier PDF's");
  writer.result = [](const FakeDocumentWriter::Call& call) {
    const fs::path beside = numbered_name(call.destination, 2);
    test_support::write_bytes(beside, "PDF");
    return std::optional(beside);
  };
  const std::optional<CaptureResult> result = run(settings("1"));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->pdf, folder / "out" / "cap_output (2).pdf");
  EXPECT_EQ(test_support::read_bytes(folder / "out" / "cap_output (2).txt"), "cap_0001.png\n");
  EXPECT_EQ(test_support::read_bytes(folder / "out" / "cap_output.txt"), "the earlier PDF's");
  EXPECT_TRUE(warnings.empty());
}

TEST_F(RecognisingRun, APdfWithoutTextRemovesAnEarlierTextOfItsName) {
  fs::create_directories(folder / "out");
  test_support::write_bytes(folder / "out" / "cap_output.txt", "the earlier PDF's");
  writer.result = write_pdf;
  ASSERT_TRUE(run(settings("1", "")));
  EXPECT_FALSE(fs::exists(folder / "out" / "cap_output.txt"));
  EXPECT_TRUE(warnings.empty());
}

// The PDF is published: a text file that cannot be replaced after it makes a warning, not a
// failed run.
TEST_F(RecognisingRun, ATextFileThatCannotBeReplacedIsAWarning) {
  // A folder with something in it: no rename replaces it.
  fs::create_directories(folder / "out" / "cap_output.txt" / "kept");
  writer.result = write_pdf;
  const std::optional<CaptureResult> result = run(settings("1"));
  ASSERT_TRUE(result);
  EXPECT_EQ(test_support::read_bytes(folder / "out" / "cap_output.pdf"), "PDF");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], ::testing::HasSubstr("cap_output.txt"));
  EXPECT_TRUE(fs::is_directory(folder / "out" / "cap_output.txt" / "kept"));
}

TEST_F(RecognisingRun, TheCoverHasNoText) {
  Settings s = settings("1");
  s.cover_enabled = true;
  s.cover_path = (folder / "cover.png").string();
  start_test_images();
  vips::VImage::black(4, 4, vips::VImage::option()->set("bands", 3))
      .write_to_file((folder / "cover.png").string().c_str());
  ASSERT_TRUE(run(s));
  ASSERT_EQ(writer.calls.size(), 1u);
  EXPECT_THAT(texts_of(writer.calls[0]), ElementsAre("(none)", "cap_0001.png"));
  EXPECT_EQ(test_support::read_bytes(folder / "out" / "cap_output.txt"), "cap_0001.png\n");
}

TEST_F(RecognisingRun, WithoutRecognitionNothingIsAskedAndNoTextIsWritten) {
  ASSERT_TRUE(run(settings("2", "")));
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(statuses.empty());
  ASSERT_EQ(writer.calls.size(), 1u);
  EXPECT_FALSE(writer.calls[0].with_text);
  EXPECT_FALSE(fs::exists(folder / "out" / "cap_output.txt"));
}

TEST(RecognisingRunWithoutEngine, IsRefusedAtTheStart) {
  test_support::TempFolder folder;
  FakeDesktop desktop;
  FakeDocumentWriter writer;
  CaptureService service(desktop, writer, 0.0);
  CancelSignal cancel;
  const Settings s{.save_dir = (folder / "out").string(),
                   .count = "1",
                   .interval = "0",
                   .coords = Rect{0, 0, 4, 4},
                   .input_method = "keyboard",
                   .recognition_language = "jpn"};
  EXPECT_THROW(service.run(CaptureRequest{s, WINDOW}, cancel, [](double) {}), RunTimeError);
  EXPECT_EQ(desktop.count_of("activate"), 0);
}

}  // namespace
}  // namespace folivex
