#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/pdf_builder.h"
#include "support/temp_folder.h"
#include "support/vips_images.h"

// The PDF write clears its own leftovers of an earlier write cut short, and nothing else.

namespace folivex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void write_page(const fs::path& file) {
  start_test_images();
  vips::VImage::black(4, 3, vips::VImage::option()->set("bands", 3))
      .write_to_file(file.string().c_str());
}

// A name no conversion to UTF-8 takes: bytes that are no UTF-8 where names are bytes, an
// unpaired surrogate where they are UTF-16 (Windows).
fs::path unconvertible_name(const std::string& ascii_end) {
  fs::path::string_type name;
  name.push_back(sizeof(fs::path::value_type) == 1 ? static_cast<fs::path::value_type>(0xFF)
                                                   : static_cast<fs::path::value_type>(0xD800));
  for (const char c : ascii_end) name.push_back(static_cast<fs::path::value_type>(c));
  return fs::path(name);
}

// The PDF's leftovers go at the next PDF write in that folder, and only the PDF's.
TEST(StaleReplacements, ThePdfWriteRemovesThePdfsOwn) {
  const test_support::TempFolder folder;
  const fs::path leftover = folder / ".cap_output.pdf.jq2y0ip5xt.pdf";
  const fs::path settings_leftover = folder / ".config.csv.jq2y0ip5xt.tmp";
  for (const fs::path& file : {leftover, settings_leftover}) {
    test_support::write_bytes(file, "cut short");
    fs::last_write_time(file, fs::file_time_type::clock::now() - 1h);
  }
  write_page(folder / "page.png");

  EXPECT_EQ(PdfWriter().write(folder / "cap_output.pdf", {folder / "page.png"}),
            folder / "cap_output.pdf");
  EXPECT_EQ(test_support::names_in(folder.path()),
            (std::vector<std::string>{".config.csv.jq2y0ip5xt.tmp", "cap_output.pdf", "page.png"}));
}

// One odd name in the user's folder never stops a write there, and is left alone.
TEST(StaleReplacements, ANameThatIsNoUnicodeIsPassedOver) {
  const test_support::TempFolder folder;
  const fs::path odd = folder.path() / unconvertible_name(".cap_output.pdf.a1b2c3d4e5.pdf");
  const fs::path leftover = folder / ".cap_output.pdf.a1b2c3d4e5.pdf";
  test_support::write_bytes(odd, "not ours");
  if (!fs::exists(odd)) GTEST_SKIP() << "this file system does not take such a name";
  test_support::write_bytes(leftover, "cut short");
  fs::last_write_time(odd, fs::file_time_type::clock::now() - 1h);
  fs::last_write_time(leftover, fs::file_time_type::clock::now() - 1h);
  write_page(folder / "page.png");

  EXPECT_EQ(PdfWriter().write(folder / "cap_output.pdf", {folder / "page.png"}),
            folder / "cap_output.pdf");
  EXPECT_TRUE(fs::exists(odd));
  EXPECT_FALSE(fs::exists(leftover));
}

}  // namespace
}  // namespace folivex
