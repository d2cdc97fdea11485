#include "pdf/pdf_text_layer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

// Pages of 1200 × 1600 pixels unless a case says otherwise, at half a point per pixel.
constexpr int IMAGE_WIDTH = 1200;
constexpr int IMAGE_HEIGHT = 1600;
constexpr double POINTS_PER_PIXEL = 0.5;
constexpr int FIRST_FONT_OBJECT = 5;

// A one-page PDF whose content is the text layer alone.
std::string pdf_with_layer(const PageText& text) {
  const double width = text.image_width * POINTS_PER_PIXEL;
  const double height = text.image_height * POINTS_PER_PIXEL;
  SupplementaryCodes codes;
  const std::string content = text_layer_content(text, width, height, codes);
  std::vector<std::string> bodies{
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " +
          std::to_string(height) + "] /Resources << /Font " +
          text_layer_font_resources(FIRST_FONT_OBJECT) + " >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
  };
  for (std::string& body : text_layer_font_objects(FIRST_FONT_OBJECT, codes))
    bodies.push_back(body);
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f\r\n";
  for (const std::size_t offset : offsets) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", offset);
    pdf += entry;
  }
  return pdf + "trailer\n<< /Size " + std::to_string(bodies.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

struct Output {
  int status;
  std::string out;
};

// Runs a shell command; its standard output, standard error joined to it if asked.
Output run(const std::string& command) {
  Output result{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    result.out.append(buffer, got);
  }
  result.status = pclose(pipe);
  return result;
}

std::string quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// What poppler extracts from the page, without the page's closing line feeds and form feed.
std::string extracted(const fs::path& pdf) {
  std::string text = run("pdftotext " + quoted(pdf) + " -").out;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\f')) text.pop_back();
  return text;
}

struct WordBox {
  double x_min, y_min, x_max, y_max;
};

// Poppler's words and their boxes (points, origin at the top left).
std::multimap<std::string, WordBox> extracted_words(const fs::path& pdf) {
  const std::string xhtml = run("pdftotext -bbox " + quoted(pdf) + " -").out;
  static const std::regex WORD(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  std::multimap<std::string, WordBox> words;
  for (auto it = std::sregex_iterator(xhtml.begin(), xhtml.end(), WORD);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    words.emplace(m[5],
                  WordBox{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
  }
  return words;
}

TextLine line(std::vector<TextWord> words, int baseline = 0) {
  PixelBox box = words.front().box;
  for (const TextWord& word : words) {
    box.left = std::min(box.left, word.box.left);
    box.top = std::min(box.top, word.box.top);
    box.right = std::max(box.right, word.box.right);
    box.bottom = std::max(box.bottom, word.box.bottom);
  }
  return TextLine{std::move(words), box, baseline};
}

// Words of one horizontal line at `top`, 40 pixels high, baseline 32 pixels down; each word
// `pitch` pixels per character from `left`, `gap` pixels apart.
TextLine horizontal(int top, int left, std::vector<std::string> texts, int pitch, int gap,
                    std::vector<int> glyphs = {}) {
  std::vector<TextWord> words;
  int x = left;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const int count = i < glyphs.size() ? glyphs[i] : int(texts[i].size());
    words.push_back(TextWord{texts[i], PixelBox{x, top, x + count * pitch, top + 40}});
    x += count * pitch + gap;
  }
  return line(std::move(words), top + 32);
}

// A column at `left`, 40 pixels wide, each word's characters 42 pixels apart from `top`,
// words `gap` pixels apart.
TextLine column(int left, int top, std::vector<std::string> texts, std::vector<int> glyphs,
                int gap) {
  std::vector<TextWord> words;
  int y = top;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    words.push_back(TextWord{texts[i], PixelBox{left, y, left + 40, y + glyphs[i] * 42}});
    y += glyphs[i] * 42 + gap;
  }
  return line(std::move(words));
}

// `pattern` repeated to `glyphs` characters.
std::string repeated(const std::string& pattern, std::size_t glyphs) {
  const QString unit = QString::fromStdString(pattern);
  QString text;
  while (std::size_t(text.size()) < glyphs) text += unit;
  return text.left(qsizetype(glyphs)).toStdString();
}

PageText page(std::vector<TextBlock> blocks) {
  return PageText{IMAGE_WIDTH, IMAGE_HEIGHT, std::move(blocks)};
}

struct ExtractionCase {
  std::string name;
  PageText text;
  std::string expected;
};

class TextLayerExtraction : public ::testing::TestWithParam<ExtractionCase> {};

// Japanese words touch or nearly touch, as recognised words do; what a reader copies must be
// the text as printed, without the spaces that gaps between words would make.
INSTANTIATE_TEST_SUITE_P(
    Pages, TextLayerExtraction,
    ::testing::Values(
        ExtractionCase{
            "japanese_lines_without_spaces",
            page({TextBlock{{horizontal(100, 100, {"吾輩は", "猫", "である。"}, 40, 6, {3, 1, 4}),
                             horizontal(160, 100, {"名前は", "まだ", "無い。"}, 40, 3, {3, 2, 3})},
                            false}}),
            "吾輩は猫である。\n名前はまだ無い。"},
        ExtractionCase{"english_words_with_one_space",
                       page({TextBlock{{horizontal(100, 100, {"Hello,", "world", "again."}, 20, 14),
                                        horizontal(160, 100, {"Second", "line"}, 20, 2)},
                                       false}}),
                       "Hello, world again.\nSecond line"},
        ExtractionCase{
            "latin_inside_japanese",
            page({TextBlock{
                {horizontal(100, 100, {"東京は", "Tokyo", "です。"}, 40, 10, {3, 5, 3})}, false}}),
            "東京は Tokyo です。"},
        ExtractionCase{
            "columns_top_to_bottom_right_to_left",
            page({TextBlock{{column(1000, 100, {"吾輩は", "猫", "である。"}, {3, 1, 4}, 4),
                             column(930, 100, {"名前は", "まだ無い。"}, {3, 5}, 1),
                             column(860, 100, {"どこで", "生れたか"}, {3, 4}, 0)},
                            true}}),
            "吾輩は猫である。\n名前はまだ無い。\nどこで生れたか"},
        // poppler splits columns more than 1.5 em apart into blocks, which it may misorder:
        // here, as recognised on a page of 16-pixel characters, left before right.
        ExtractionCase{
            "columns_more_than_one_and_a_half_ems_apart",
            PageText{
                1240,
                1754,
                {TextBlock{
                    {line({TextWord{repeated("吾輩は猫である。", 97), {1125, 105, 1139, 1656}}}),
                     line({TextWord{repeated("名前はまだ無い。", 57), {1097, 106, 1113, 1017}}})},
                    true}}},
            repeated("吾輩は猫である。", 97) + "\n" + repeated("名前はまだ無い。", 57)},
        ExtractionCase{"blocks_in_their_order",
                       page({TextBlock{{horizontal(100, 100, {"Chapter", "one"}, 20, 12)}, false},
                             TextBlock{{horizontal(300, 100, {"It", "began."}, 20, 12)}, false}}),
                       "Chapter one\n\nIt began."},
        ExtractionCase{"overlapping_and_empty_boxes_keep_their_order",
                       page({TextBlock{{line({TextWord{"over", PixelBox{100, 100, 300, 140}},
                                              TextWord{"lap", PixelBox{200, 100, 200, 140}},
                                              TextWord{"end", PixelBox{180, 100, 260, 140}}},
                                             132)},
                                       false}}),
                       "over lap end"},
        ExtractionCase{"controls_dropped_and_characters_beyond_the_bmp_kept",
                       page({TextBlock{{horizontal(100, 100,
                                                   {"A\x01"
                                                    "B",
                                                    "𠮟る", "𠮟𩸽"},
                                                   40, 10, {2, 2, 2})},
                                       false},
                             TextBlock{{column(1000, 300, {"𩸽と𠮟"}, {3}, 0)}, true}}),
                       "AB 𠮟る𠮟𩸽\n\n𩸽と𠮟"},
        // A word whose box runs over the next ones must not push them off the page's edge.
        ExtractionCase{"words_over_the_next_ones_at_the_page_edge",
                       page({TextBlock{{line({TextWord{"まだ", PixelBox{1000, 100, 1200, 140}},
                                              TextWord{"無い。", PixelBox{1050, 100, 1150, 140}}},
                                             132)},
                                       false}}),
                       "まだ無い。"},
        // A capture rectangle may end right at the text: the glyphs at the page's edges stay,
        // though the columns' em is wider than their pitch and their column.
        ExtractionCase{"columns_at_the_page_edges",
                       page({TextBlock{{column(1160, 1264, {"吾輩は猫である。"}, {8}, 0),
                                        column(1090, 1264, {"名前はまだ無い。"}, {8}, 0)},
                                       true},
                             TextBlock{{column(0, 1306, {"どこで生れたか"}, {7}, 0)}, true}}),
                       "吾輩は猫である。\n名前はまだ無い。\n\nどこで生れたか"}),
    [](const auto& test) { return test.param.name; });

TEST_P(TextLayerExtraction, PopplerExtractsTheTextAsPrinted) {
  TempFolder folder;
  test_support::write_bytes(folder / "page.pdf", pdf_with_layer(GetParam().text));
  EXPECT_EQ(extracted(folder / "page.pdf"), GetParam().expected);
}

void expect_near_box(const WordBox& box, double left, double top, double right, double bottom) {
  constexpr double TOLERANCE = 1.0;  // points
  EXPECT_NEAR(box.x_min, left, TOLERANCE);
  EXPECT_NEAR(box.y_min, top, TOLERANCE);
  EXPECT_NEAR(box.x_max, right, TOLERANCE);
  EXPECT_NEAR(box.y_max, bottom, TOLERANCE);
}

// Search results and selections are drawn where readers place the words: on the image's words.
TEST(TextLayerPlacement, WordsLieOnTheirPlaceInTheImage) {
  TempFolder folder;
  const PageText text = page({
      TextBlock{{horizontal(400, 100, {"Hello,", "world"}, 20, 30)}, false},
      TextBlock{{column(1000, 100, {"吾輩は", "猫"}, {3, 1}, 0)}, true},
  });
  test_support::write_bytes(folder / "page.pdf", pdf_with_layer(text));
  const auto words = extracted_words(folder / "page.pdf");
  ASSERT_EQ(words.count("Hello,"), 1u);
  ASSERT_EQ(words.count("world"), 1u);
  ASSERT_EQ(words.count("吾輩は猫"), 1u);
  // Pixels are half a point. A line's glyphs reach 0.8 of its height above the baseline and
  // 0.2 below; the words span their boxes.
  expect_near_box(words.find("Hello,")->second, 50, 200, 110, 220);
  expect_near_box(words.find("world")->second, 125, 200, 175, 220);
  expect_near_box(words.find("吾輩は猫")->second, 499.5, 50, 520.5, 134);
}

// A rendering of the page's layer made visible (render mode 0), in image pixels: dark where
// a glyph is.
struct Rendering {
  int width = 0, height = 0;
  std::string pixels;

  bool inked(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           std::uint8_t(pixels[std::size_t(y) * width + x]) < 128;
  }
  // The share of the box's pixels that are inked.
  double covered(const PixelBox& box) const {
    int inked_pixels = 0;
    for (int y = box.top; y < box.bottom; ++y) {
      for (int x = box.left; x < box.right; ++x) inked_pixels += inked(x, y);
    }
    return double(inked_pixels) / ((box.right - box.left) * (box.bottom - box.top));
  }
};

Rendering rendered_visibly(const PageText& text, const TempFolder& folder) {
  std::string pdf = pdf_with_layer(text);
  const std::size_t mode = pdf.find("3 Tr");
  if (mode != std::string::npos) pdf[mode] = '0';  // same length: the offsets stay right
  test_support::write_bytes(folder / "shown.pdf", pdf);
  const int dpi = int(72 / POINTS_PER_PIXEL);
  run("pdftoppm -r " + std::to_string(dpi) + " -gray -singlefile " + quoted(folder / "shown.pdf") +
      " " + quoted(folder / "shown"));
  std::ifstream in(folder / "shown.pgm", std::ios::binary);
  std::string magic;
  int maximum = 0;
  Rendering rendering;
  in >> magic >> rendering.width >> rendering.height >> maximum;
  in.get();
  rendering.pixels.resize(std::size_t(rendering.width) * rendering.height);
  in.read(rendering.pixels.data(), std::streamsize(rendering.pixels.size()));
  return rendering;
}

// Readers draw a selection or a search hit over each character's box, which PDFium takes from
// the glyph's outline: the glyphs, drawn, must cover their words and columns on the image and
// stay near them, at the page's edges too.
TEST(TextLayerGeometry, GlyphsCoverTheirWordsOnTheImage) {
  TempFolder folder;
  const TextLine hello = horizontal(400, 100, {"Hello,", "world"}, 20, 30);
  const TextLine first = column(1000, 100, {"吾輩は", "猫"}, {3, 1}, 0);
  const TextLine second = column(930, 100, {"名前は", "まだ"}, {3, 2}, 0);
  const TextLine edge = column(0, 1306, {"どこで生れたか"}, {7}, 0);
  const Rendering shown = rendered_visibly(
      page({TextBlock{{hello}, false}, TextBlock{{first, second}, true}, TextBlock{{edge}, true}}),
      folder);
  ASSERT_EQ(shown.width, IMAGE_WIDTH);
  ASSERT_EQ(shown.height, IMAGE_HEIGHT);
  // The space between two words is a glyph too.
  std::vector<PixelBox> boxes;
  for (const TextLine* line : {&hello, &first, &second, &edge}) boxes.push_back(line->box);
  for (const PixelBox& box : boxes) {
    EXPECT_GT(shown.covered(box), 0.95) << box.left << "," << box.top;
  }
  // Nothing drawn further than a quarter of a character from the words and columns.
  constexpr int REACH = 10;
  int stray = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      if (!shown.inked(x, y)) continue;
      bool near = false;
      for (const PixelBox& box : boxes) {
        near = near || (x >= box.left - REACH && x < box.right + REACH && y >= box.top - REACH &&
                        y < box.bottom + REACH);
      }
      stray += !near;
    }
  }
  EXPECT_EQ(stray, 0);
}

TEST(TextLayerCodes, EachCharacterBeyondTheBmpKeepsItsOwnCodeWhileThereAreCodes) {
  SupplementaryCodes codes;
  EXPECT_EQ(codes.code_for(U'𠮟'), 0xD800);
  EXPECT_EQ(codes.code_for(U'𩸽'), 0xD801);
  EXPECT_EQ(codes.code_for(U'𠮟'), 0xD800);
  for (char32_t c = 0x30000; codes.characters().size() < SupplementaryCodes::COUNT; ++c) {
    codes.code_for(c);
  }
  EXPECT_EQ(codes.code_for(0x2F000), 0xFFFD);
  EXPECT_EQ(codes.code_for(U'𩸽'), 0xD801);
  EXPECT_EQ(codes.characters().size(), SupplementaryCodes::COUNT);
}

TEST(TextLayerContent, NothingForAPageWithoutWords) {
  const std::vector<PageText> pages{
      page({}),
      page({TextBlock{{}, false}, TextBlock{{}, true}}),
      page({TextBlock{{line({TextWord{"", PixelBox{10, 10, 50, 50}}})}, false}}),
      page({TextBlock{{line({TextWord{"\x01\x02", PixelBox{10, 10, 50, 50}}})}, true}}),
      PageText{0, 0, {TextBlock{{horizontal(100, 100, {"lost"}, 20, 0)}, false}}},
  };
  for (const PageText& text : pages) {
    SupplementaryCodes codes;
    EXPECT_EQ(text_layer_content(text, 600, 800, codes), "");
  }
}

// The font program must load in a real renderer, or readers report a damaged file.
TEST(TextLayerFonts, PdfChecksCleanAndRendersWithoutErrors) {
  TempFolder folder;
  const PageText text = page({
      TextBlock{{horizontal(100, 100, {"Hello"}, 20, 0)}, false},
      TextBlock{{column(1000, 100, {"吾輩は"}, {3}, 0)}, true},
  });
  test_support::write_bytes(folder / "page.pdf", pdf_with_layer(text));
  const Output check = run("qpdf --check " + quoted(folder / "page.pdf") + " 2>&1");
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_THAT(check.out, ::testing::Not(::testing::HasSubstr("WARNING"))) << check.out;
  const Output render = run("pdftoppm -r 10 -png " + quoted(folder / "page.pdf") + " " +
                            quoted(folder / "shown") + " 2>&1");
  EXPECT_EQ(render.status, 0);
  EXPECT_EQ(render.out, "");
  const Output fonts = run("pdffonts " + quoted(folder / "page.pdf"));
  EXPECT_THAT(fonts.out, ::testing::HasSubstr("Identity-H       yes no  yes"));
  EXPECT_THAT(fonts.out, ::testing::HasSubstr("Identity-V       yes no  yes"));
}

TEST(TextLayerFonts, ObjectsReferToTheirNeighbours) {
  const std::vector<std::string> objects = text_layer_font_objects(40, SupplementaryCodes());
  ASSERT_GE(objects.size(), 2u);
  EXPECT_THAT(objects[0], ::testing::HasSubstr("/Encoding /Identity-H"));
  EXPECT_THAT(objects[1], ::testing::HasSubstr("/Encoding /Identity-V"));
  const std::regex REFERENCE(R"((\d+) 0 R)");
  for (const std::string& object : objects) {
    for (auto it = std::sregex_iterator(object.begin(), object.end(), REFERENCE);
         it != std::sregex_iterator(); ++it) {
      const int number = std::stoi((*it)[1]);
      EXPECT_GE(number, 40);
      EXPECT_LT(number, 40 + int(objects.size()));
    }
  }
}

}  // namespace
}  // namespace folivex
