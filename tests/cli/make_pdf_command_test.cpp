#include "cli/make_pdf_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/paths.h"
#include "pdf/page_png.h"
#include "recognition/page_text.h"
#include "run/capture_folder.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;

struct ArgumentsCase {
  std::vector<std::string> arguments;
  std::optional<MakePdfOptions> expected;  // nothing: refused
};

class MakePdfArguments : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(MakePdfArguments, ParseOrAreRefused) {
  const ArgumentsCase& c = GetParam();
  if (!c.expected) {
    EXPECT_THROW(parse_make_pdf_arguments(c.arguments), InvalidValueError);
    return;
  }
  const MakePdfOptions options = parse_make_pdf_arguments(c.arguments);
  EXPECT_EQ(options.folder, c.expected->folder);
  EXPECT_EQ(options.language, c.expected->language);
  EXPECT_EQ(options.cover, c.expected->cover);
  EXPECT_EQ(options.output, c.expected->output);
  EXPECT_EQ(options.title, c.expected->title);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MakePdfArguments,
    ::testing::Values(
        ArgumentsCase{{"本"}, MakePdfOptions{path_from_utf8("本"), {}, {}, {}}},
        ArgumentsCase{{"--ocr", "jpn_vert", "book", "--output", "o.pdf", "--cover", "c.jpg"},
                      MakePdfOptions{"book", "jpn_vert", fs::path("c.jpg"), fs::path("o.pdf")}},
        ArgumentsCase{{"book", "--title", "吾輩は猫である (上)"},
                      MakePdfOptions{"book", {}, {}, {}, "吾輩は猫である (上)"}},
        ArgumentsCase{{"book", "--title", "--ocr"}, MakePdfOptions{"book", {}, {}, {}, "--ocr"}},
        ArgumentsCase{{"book", "--title"}, std::nullopt}, ArgumentsCase{{}, std::nullopt},
        ArgumentsCase{{"a", "b"}, std::nullopt}, ArgumentsCase{{"book", "--ocr"}, std::nullopt},
        ArgumentsCase{{"book", "--ocr", "deu"}, std::nullopt},
        ArgumentsCase{{"book", "--ocr", "JPN"}, std::nullopt},
        ArgumentsCase{{"book", "--dpi", "300"}, std::nullopt},
        ArgumentsCase{{"--output", "o.pdf"}, std::nullopt}));

struct FolderCase {
  std::vector<std::string> files;
  std::vector<std::string> pages;  // empty: refused
};

class CapturePages : public ::testing::TestWithParam<FolderCase> {};

TEST_P(CapturePages, AreNumberedWithoutGaps) {
  test_support::TempFolder dir;
  for (const std::string& name : GetParam().files) test_support::write_bytes(dir / name, "");
  if (GetParam().pages.empty()) {
    EXPECT_THROW(capture_pages(dir.path()), Error);
    return;
  }
  std::vector<std::string> names;
  for (const fs::path& page : capture_pages(dir.path())) {
    EXPECT_EQ(page.parent_path(), dir.path());
    names.push_back(path_to_utf8(page.filename()));
  }
  EXPECT_EQ(names, GetParam().pages);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CapturePages,
    ::testing::Values(
        // Other files are not pages: the cover, the PDF, names not quite a page's.
        FolderCase{{"cap_0002.png", "cap_0001.png", "cover.png", "cap_output.pdf", "cap_001.png",
                    "cap_0003.png.tmp", "cap_0x03.png", "cap_0003.jpg"},
                   {"cap_0001.png", "cap_0002.png"}},
        // Past 9999 the numbers grow a digit.
        FolderCase{{"cap_9999.png", "cap_10000.png"}, {}}, FolderCase{{}, {}},
        FolderCase{{"cover.png"}, {}}, FolderCase{{"cap_0001.png", "cap_0003.png"}, {}},
        FolderCase{{"cap_0002.png"}, {}}));

TEST(CapturePages, TenThousandPagesKeepTheirOrder) {
  test_support::TempFolder dir;
  for (int i = 1; i <= 10001; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "cap_%04d.png", i);
    test_support::write_bytes(dir / name, "");
  }
  const std::vector<fs::path> pages = capture_pages(dir.path());
  ASSERT_EQ(pages.size(), 10001u);
  EXPECT_EQ(pages[9998].filename(), "cap_9999.png");
  EXPECT_EQ(pages[9999].filename(), "cap_10000.png");
}

// Records what the document says of itself and publishes nothing.
class InfoRecorder : public DocumentWriter {
 public:
  std::vector<DocumentInfo> infos;

  std::optional<fs::path> write(const fs::path& destination, const std::vector<fs::path>&,
                                const std::optional<fs::path>&, const CancelSignal*, double,
                                const PageTextSource&, const DocumentInfo& info) override {
    infos.push_back(info);
    return destination;
  }
};

class FixedWallClock : public WallClock {
 public:
  std::chrono::system_clock::time_point now() const override {
    return std::chrono::sys_days(std::chrono::year(2026) / 12 / 17);
  }
};

TEST(MakePdfCommand, GivesTheTitleAndTheWallClocksDateToTheWriter) {
  test_support::TempFolder dir;
  save_page_png(test_support::patterned_screenshot(4, 3, 1), {0, 4}, dir / "cap_0001.png",
                DEFAULT_SCREEN_DPI);
  InfoRecorder writer;
  const FixedWallClock wall_clock;
  std::ostringstream log;
  MakePdfCommand command(
      writer, [](const std::string&) { return WorkerCommand{}; }, 1, log, wall_clock);

  command.run(MakePdfOptions{.folder = dir.path(), .title = "本 (上)"});

  ASSERT_EQ(writer.infos.size(), 1u);
  EXPECT_EQ(writer.infos[0].title, "本 (上)");
  EXPECT_EQ(writer.infos[0].created, wall_clock.now());
  EXPECT_FALSE(writer.infos[0].right_to_left);
}

// Records what it is asked to write and writes a stand-in PDF.
class RecordingWriter : public DocumentWriter {
 public:
  std::optional<fs::path> destination;
  double screen_dpi = 0;
  bool with_text = false;

  std::optional<fs::path> write(const fs::path& to, const std::vector<fs::path>&,
                                const std::optional<fs::path>&, const CancelSignal*, double dpi,
                                const PageTextSource& text, const DocumentInfo&) override {
    destination = to;
    screen_dpi = dpi;
    with_text = bool(text);
    test_support::write_bytes(to, "PDF");
    return to;
  }
};

// A capture folder "book" of `pages` pages taken at `dpi`, inside a folder of its own.
class CaptureFolder : public ::testing::Test {
 protected:
  void take(int pages, double dpi = DEFAULT_SCREEN_DPI) {
    fs::create_directories(book);
    for (int i = 1; i <= pages; ++i) {
      save_page_png(test_support::patterned_screenshot(8, 6, i), {0, 8},
                    book / ("cap_000" + std::to_string(i) + ".png"), dpi);
    }
  }

  // Recognition that cannot start a worker: every page fails.
  MakePdfCommand command_without_workers(std::ostream& log) {
    fs::create_directories(top / "tessdata");
    test_support::write_bytes(top / "tessdata" / "eng.traineddata", "");
    return MakePdfCommand(
        writer,
        [this](const std::string&) {
          return WorkerCommand{top / "no-worker", {}, std::chrono::seconds(10), top / "tessdata"};
        },
        1, log);
  }

  test_support::TempFolder top;
  fs::path book = top / "book";
  RecordingWriter writer;
};

// The folder as a shell gives it: tab completion ends it in a separator.
TEST_F(CaptureFolder, ThePdfGoesBesideTheFolderHoweverItIsNamed) {
  take(1);
  const fs::path cwd = fs::current_path();
  for (const std::string& named :
       {path_to_utf8(book) + "/", path_to_utf8(book) + "/.", path_to_utf8(book) + "//",
        std::string("."), std::string("./"), std::string("../book/")}) {
    SCOPED_TRACE(named);
    fs::current_path(book);
    std::ostringstream log;
    MakePdfCommand command(
        writer, [](const std::string&) { return WorkerCommand{}; }, 1, log);
    const MakePdfCommand::Made made = command.run(parse_make_pdf_arguments({named}));
    fs::current_path(cwd);
    EXPECT_EQ(writer.destination, top.path() / "cap_output.pdf");
    EXPECT_EQ(made.pdf, top.path() / "cap_output.pdf");
  }
}

// A page taken at 150 % scaling is as large in the PDF as it was in the run.
TEST_F(CaptureFolder, PagesKeepTheDensityTheyWereTakenAt) {
  take(2, 144.0);
  std::ostringstream log;
  MakePdfCommand command(
      writer, [](const std::string&) { return WorkerCommand{}; }, 1, log);
  command.run(parse_make_pdf_arguments({path_to_utf8(book)}));
  EXPECT_EQ(writer.screen_dpi, 144.0);
}

// What would fail the PDF fails before a page is recognised: no worker is ever asked for a
// page, and nothing is left.
TEST_F(CaptureFolder, WhatWouldFailThePdfFailsBeforeRecognition) {
  struct Fault {
    std::string name;
    std::function<void()> make;
    std::vector<std::string> arguments;
  };
  const auto cut_page_two = [this] {
    const std::string png = test_support::read_bytes(book / "cap_0002.png");
    test_support::write_bytes(book / "cap_0002.png", png.substr(0, png.size() - 20));
  };
  const std::vector<Fault> faults{
      {"damaged page", cut_page_two, {}},
      {"unreadable cover", [] {}, {"--cover", path_to_utf8(top / "missing.jpg")}},
      {"missing output folder", [] {}, {"--output", path_to_utf8(top / "missing" / "o.pdf")}},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    take(2);
    fault.make();
    std::vector<std::string> arguments{path_to_utf8(book), "--ocr", "eng"};
    arguments.insert(arguments.end(), fault.arguments.begin(), fault.arguments.end());
    std::ostringstream log;
    MakePdfCommand command = command_without_workers(log);
    EXPECT_THROW(command.run(parse_make_pdf_arguments(arguments)), Error);
    EXPECT_EQ(log.str().find("文字認識"), std::string::npos) << log.str();
    EXPECT_FALSE(writer.destination);
  }
}

TEST_F(CaptureFolder, RecognitionThatReadsNoPageIsAFailure) {
  take(2);
  std::ostringstream log;
  MakePdfCommand command = command_without_workers(log);
  const MakePdfCommand::Made made =
      command.run(parse_make_pdf_arguments({path_to_utf8(book), "--ocr", "eng"}));
  EXPECT_TRUE(made.without_text);
  EXPECT_TRUE(writer.with_text);
  // Both pages are named, as pages without text are.
  EXPECT_NE(log.str().find("cap_0001.png"), std::string::npos);
  EXPECT_NE(log.str().find("cap_0002.png"), std::string::npos);
}

// The text file takes the PDF's name; a PDF without text leaves no earlier text beside it.
TEST_F(CaptureFolder, TheTextFileIsTheTextOfThePdfBesideIt) {
  take(1);
  const fs::path output = top / "本.pdf";
  test_support::write_bytes(top / "本.txt", "an earlier book");
  std::ostringstream log;
  MakePdfCommand command(
      writer, [](const std::string&) { return WorkerCommand{}; }, 1, log);
  const MakePdfCommand::Made made =
      command.run(parse_make_pdf_arguments({path_to_utf8(book), "--output", path_to_utf8(output)}));
  EXPECT_EQ(made.pdf, output);
  EXPECT_FALSE(made.text_failure);
  EXPECT_FALSE(fs::exists(top / "本.txt"));
}

TEST(MakePdfMain, RefusesBadArgumentsWithTheUsage) {
  std::ostringstream log;
  EXPECT_EQ(make_pdf_main({"--ocr", "deu", "book"}, ".", log), 2);
  EXPECT_NE(log.str().find("deu"), std::string::npos);
  EXPECT_NE(log.str().find(MAKE_PDF_USAGE), std::string::npos);
}

}  // namespace
}  // namespace folivex
