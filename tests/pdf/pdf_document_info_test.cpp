#include "pdf/pdf_document_info.h"

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "pdf/pdf_builder.h"
#include "support/temp_folder.h"
#include "support/test_images.h"
#include "support/vips_images.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;
using test_support::read_bytes;
using test_support::TempFolder;

const std::chrono::system_clock::time_point DATE =
    std::chrono::sys_days(std::chrono::year(2026) / 12 / 7) + std::chrono::hours(23) +
    std::chrono::minutes(4) + std::chrono::seconds(5);

// Three small pages, "a.png" to "c.png", in `folder`.
std::vector<fs::path> save_pages(const TempFolder& folder) {
  std::vector<fs::path> pages;
  for (int seed = 0; const char* name : {"a.png", "b.png", "c.png"}) {
    pages.push_back(folder / name);
    save_png(image_from_screenshot(test_support::patterned_screenshot(6, 4, ++seed)), pages.back());
  }
  return pages;
}

// The document written from `pages`, the first of them as the cover when `cover`.
fs::path write_pdf(const TempFolder& folder, const std::string& name,
                   const std::vector<fs::path>& pages, bool cover, const DocumentInfo& info) {
  const std::optional<fs::path> cover_page = cover ? std::optional(pages.front()) : std::nullopt;
  const std::vector<fs::path> files(pages.begin() + (cover ? 1 : 0), pages.end());
  return PdfWriter()
      .write(folder / name, files, cover_page, nullptr, DEFAULT_SCREEN_DPI, {}, info)
      .value();
}

// What poppler's pdfinfo says of `key` ("Title", "Creator", …), nothing when it says nothing.
std::optional<std::string> pdfinfo(const fs::path& pdf, const std::string& key) {
  const std::string command = "TZ=UTC pdfinfo -isodates '" + pdf.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, got);
  }
  pclose(pipe);
  const std::string lead = "\n" + key + ":";
  const std::size_t at = ("\n" + out).find(lead);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t value = out.find_first_not_of(' ', at + lead.size() - 1);
  return out.substr(value, out.find('\n', value) - value);
}

TEST(PdfDocumentInfo, NothingToSayAddsNothingToTheCatalogueOrTrailer) {
  TempFolder folder;
  const fs::path pdf = write_pdf(folder, "plain.pdf", save_pages(folder), false, {});
  QPDF reader;
  reader.processFile(pdf.string().c_str());

  EXPECT_EQ(reader.getRoot().getKeys(), (std::set<std::string>{"/Type", "/Pages"}));
  EXPECT_EQ(reader.getTrailer().getKeys(), (std::set<std::string>{"/Size", "/Root"}));
}

// The pages are written as before whatever the document says of itself: only the catalogue,
// the information dictionary after the pages and the cross-reference table differ.
TEST(PdfDocumentInfo, ThePagesKeepTheirBytes) {
  TempFolder folder;
  const std::vector<fs::path> pages = save_pages(folder);
  const std::string plain = read_bytes(write_pdf(folder, "plain.pdf", pages, false, {}));
  const std::string full = read_bytes(write_pdf(
      folder, "full.pdf", pages, false, {.title = "本", .right_to_left = true, .created = DATE}));

  const std::size_t plain_pages = plain.find("\n2 0 obj\n");
  const std::size_t full_pages = full.find("\n2 0 obj\n");
  ASSERT_NE(plain_pages, std::string::npos);
  ASSERT_NE(full_pages, std::string::npos);
  EXPECT_EQ(full.substr(0, full.find("1 0 obj\n")), plain.substr(0, plain.find("1 0 obj\n")));
  const std::string plain_body = plain.substr(plain_pages, plain.find("\nxref\n") - plain_pages);
  EXPECT_EQ(full.substr(full_pages, plain_body.size()), plain_body);
}

struct TitleCase {
  std::string name;
  std::string title;
  std::string read;  // as a reader gives it back, in UTF-8
};

void PrintTo(const TitleCase& c, std::ostream* out) {
  *out << c.name;
}

class Titles : public ::testing::TestWithParam<TitleCase> {};

// A window's title is another program's text: whatever it holds stays inside /Title.
TEST_P(Titles, ReadBackAsTheWindowShowedThem) {
  const TitleCase& c = GetParam();
  TempFolder folder;
  const fs::path pdf =
      write_pdf(folder, "out.pdf", save_pages(folder), false, {.title = c.title, .created = DATE});

  QPDF reader;
  reader.processFile(pdf.string().c_str());
  EXPECT_TRUE(reader.getWarnings().empty());
  QPDFObjectHandle info = reader.getTrailer().getKey("/Info");
  ASSERT_TRUE(info.isDictionary());
  EXPECT_EQ(info.getKeys(), (std::set<std::string>{"/Title", "/Creator", "/CreationDate"}));
  EXPECT_EQ(info.getKey("/Title").getUTF8Value(), c.read);
  EXPECT_EQ(pdfinfo(pdf, "Title"), c.read);
  EXPECT_EQ(pdfinfo(pdf, "Pages"), "3");
}

INSTANTIATE_TEST_SUITE_P(Cases, Titles,
                         ::testing::Values(TitleCase{"Japanese", "吾輩は猫である（上） - ビューア",
                                                     "吾輩は猫である（上） - ビューア"},
                                           TitleCase{"BeyondTheBasicPlane", "𩸽と𠮟", "𩸽と𠮟"},
                                           TitleCase{"DelimitersOfStringsAndDictionaries",
                                                     "a) >> /Title (b\\) <c> %d",
                                                     "a) >> /Title (b\\) <c> %d"},
                                           TitleCase{"NotUtf8",
                                                     "a\xFF\xC3"
                                                     "b",
                                                     "a\uFFFD\uFFFDb"}),
                         [](const auto& test) { return test.param.name; });

TEST(PdfDocumentInfo, CreatorAndCreationDateWithoutATitle) {
  TempFolder folder;
  const fs::path pdf = write_pdf(folder, "out.pdf", save_pages(folder), false, {.created = DATE});

  QPDF reader;
  reader.processFile(pdf.string().c_str());
  QPDFObjectHandle info = reader.getTrailer().getKey("/Info");
  ASSERT_TRUE(info.isDictionary());
  EXPECT_FALSE(info.hasKey("/Title"));
  EXPECT_EQ(info.getKey("/CreationDate").getUTF8Value(), "D:20261207230405Z");
  EXPECT_EQ(pdfinfo(pdf, "Creator"), "Folivex");
  EXPECT_EQ(pdfinfo(pdf, "CreationDate"), "2026-12-07T23:04:05Z");
}

TEST(PdfDocumentInfo, OnlyARightToLeftBookHasItsDirection) {
  TempFolder folder;
  const std::vector<fs::path> pages = save_pages(folder);
  for (const bool right_to_left : {false, true}) {
    SCOPED_TRACE(right_to_left);
    const fs::path pdf =
        write_pdf(folder, "out.pdf", pages, false, {.right_to_left = right_to_left});
    QPDF reader;
    reader.processFile(pdf.string().c_str());
    QPDFObjectHandle preferences = reader.getRoot().getKey("/ViewerPreferences");
    if (right_to_left) {
      ASSERT_TRUE(preferences.isDictionary());
      EXPECT_EQ(preferences.getKey("/Direction").getName(), "/R2L");
    } else {
      EXPECT_TRUE(preferences.isNull());
    }
  }
}

// The label of page `index` as a viewer shows it, from its page-label dictionary: only the
// styles this writer uses.
std::string label(QPDFPageLabelDocumentHelper& labels, long long index) {
  QPDFObjectHandle dictionary = labels.getLabelForPage(index);
  std::string text;
  if (dictionary.hasKey("/P")) text += dictionary.getKey("/P").getUTF8Value();
  if (dictionary.hasKey("/S")) {
    EXPECT_EQ(dictionary.getKey("/S").getName(), "/D");
    text += std::to_string(dictionary.hasKey("/St") ? dictionary.getKey("/St").getIntValue() : 1);
  }
  return text;
}

// A viewer's page box names page 1 as cap_0001.png is numbered, the cover before it.
TEST(PdfDocumentInfo, ACoverIsLabelledAndThePagesCountFromOne) {
  TempFolder folder;
  const std::vector<fs::path> pages = save_pages(folder);
  for (const bool cover : {false, true}) {
    SCOPED_TRACE(cover);
    const fs::path pdf = write_pdf(folder, "out.pdf", pages, cover, {});
    QPDF reader;
    reader.processFile(pdf.string().c_str());
    QPDFPageLabelDocumentHelper labels(reader);
    ASSERT_EQ(labels.hasPageLabels(), cover);
    if (cover) {
      EXPECT_EQ(label(labels, 0), "表紙");
      EXPECT_EQ(label(labels, 1), "1");
      EXPECT_EQ(label(labels, 2), "2");
    }
  }
}

}  // namespace
}  // namespace folivex
