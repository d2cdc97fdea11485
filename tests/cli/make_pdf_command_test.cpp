#include "cli/make_pdf_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/paths.h"
#include "support/temp_folder.h"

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
  test_support::write_bytes(dir / "cap_0001.png", "");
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

TEST(MakePdfMain, RefusesBadArgumentsWithTheUsage) {
  std::ostringstream log;
  EXPECT_EQ(make_pdf_main({"--ocr", "deu", "book"}, ".", log), 2);
  EXPECT_NE(log.str().find("deu"), std::string::npos);
  EXPECT_NE(log.str().find(MAKE_PDF_USAGE), std::string::npos);
}

}  // namespace
}  // namespace folivex
