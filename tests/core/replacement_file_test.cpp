#include "core/replacement_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/image_library.h"
#include "core/pdf_builder.h"
#include "support/temp_folder.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// After a kill -9 during a save, the next write in that folder removes the temporary files
// the program itself made there, once they are old enough to belong to no running write, and
// nothing else.
TEST(StaleReplacements, OnlyOldFilesOfExactlyTheProgramsOwnFormGo) {
  struct Entry {
    std::string name;
    bool old;
    bool removed;
  };
  const Entry entries[] = {
      {".config.csv.a1b2c3d4e5.tmp", true, true},
      {".config.csv.0123456789.tmp", true, true},
      {".config.csv.a1b2c3d4e.tmp", true, false},    // a tag one short
      {".config.csv.a1b2c3d4e5f.tmp", true, false},  // one long
      {".config.csv.Q1W2E3R4T5.tmp", true, false},   // upper case is never made
      {".config.csv.a1b2c3d4e5.tmp.bak", true, false},
      {".config.csv.a1b2c3d4e5.pdf", true, false},
      {"config.csv.a1b2c3d4e5.tmp", true, false},
      {".other.csv.a1b2c3d4e5.tmp", true, false},
      {"config.csv", true, false},
      {".config.csv.fresh12345.tmp", false, false},
  };
  const testing::TempFolder folder;
  const auto now = fs::file_time_type::clock::now();
  for (const Entry& e : entries) {
    testing::write_bytes(folder / e.name, "x");
    fs::last_write_time(folder / e.name, e.old ? now - 11min : now - 9min);
  }
  // A folder of that form is not the program's.
  fs::create_directory(folder / ".config.csv.zzzzzzzzzz.tmp");
  std::error_code unsupported;  // Wine cannot date a folder; a fresh one stays all the same
  fs::last_write_time(folder / ".config.csv.zzzzzzzzzz.tmp", now - 1h, unsupported);

  {
    ReplacementFile temporary(folder / "config.csv", ".tmp");
    std::vector<std::string> expected = {".config.csv.zzzzzzzzzz.tmp",
                                         temporary.path().filename().string()};
    for (const Entry& e : entries) {
      if (!e.removed) expected.push_back(e.name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(folder.path()), expected);
  }
}

// The PDF's leftovers go at the next PDF write in that folder, and only the PDF's.
TEST(StaleReplacements, ThePdfWriteRemovesThePdfsOwn) {
  const testing::TempFolder folder;
  const fs::path leftover = folder / ".cap_output.pdf.jq2y0ip5xt.pdf";
  const fs::path settings_leftover = folder / ".config.csv.jq2y0ip5xt.tmp";
  for (const fs::path& file : {leftover, settings_leftover}) {
    testing::write_bytes(file, "cut short");
    fs::last_write_time(file, fs::file_time_type::clock::now() - 1h);
  }
  ensure_image_library();
  vips::VImage::black(4, 3, vips::VImage::option()->set("bands", 3))
      .write_to_file((folder / "page.png").string().c_str());

  EXPECT_EQ(PdfWriter().write(folder / "cap_output.pdf", {folder / "page.png"}),
            folder / "cap_output.pdf");
  EXPECT_EQ(names_in(folder.path()),
            (std::vector<std::string>{".config.csv.jq2y0ip5xt.tmp", "cap_output.pdf", "page.png"}));
}

}  // namespace
}  // namespace folivex
