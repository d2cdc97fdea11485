#include "pdf/pdf_text_layer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/unicode_text.h"
#include "pdf/pdf_number.h"
#include "pdf/zlib_stream.h"

namespace folivex {
namespace {

// The one glyph's advance in both writing modes, in font units (1000 per em): at font size s a
// glyph is s points wide, or s points high in a column.
constexpr int GLYPH_ADVANCE = 1000;
constexpr int ASCENT = 800;
constexpr int DESCENT = -200;
// A piece of text never shrinks below this share of the line's height per glyph, so that boxes
// that overlap or have no width still give every glyph a place of its own.
constexpr double MIN_GLYPH_SHARE = 0.05;
// The advances of the column fonts, in font units: a column is set in the largest that is not
// longer than its pitch, so that what is left to move between its glyphs stays small.
constexpr std::array<int, 15> COLUMN_ADVANCES{300, 350, 400, 450, 500, 550, 600, 650,
                                              700, 750, 800, 850, 900, 950, 1000};
// poppler starts a new word where a column's glyphs are more than 3 % of the em apart.
constexpr double MAX_COLUMN_PITCH = 1.02;
constexpr double MAX_EM_PER_MEDIAN = 1.5;
// poppler keeps lines in one block when they are at most 1.5 em apart.
constexpr double MAX_COLUMN_STEP = 1.4;
constexpr const char* FONT_NAME = "FolivexTextLayer";

// Decimals of the numbers in the layer's content streams.
constexpr int DECIMALS = 3;

// The code points that become glyphs. Controls have no place in a text layer.
std::vector<char32_t> glyph_codes(const std::string& text) {
  std::vector<char32_t> codes;
  for (char32_t c : code_points(text)) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    codes.push_back(c);
  }
  return codes;
}

std::string hex_code(char16_t code) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  std::string hex;
  for (int shift = 12; shift >= 0; shift -= 4) hex += DIGITS[(code >> shift) & 0xF];
  return hex;
}

// A run of glyphs and the stretch of a horizontal line it covers, in image pixels.
struct Span {
  std::vector<char32_t> codes;
  double from = 0;
  double to = 0;
  bool space = false;

  double pitch() const { return (to - from) / double(codes.size()); }
};

// The line's words as runs of glyphs over their boxes, with a space run wherever `line_text`
// puts a space.
std::vector<Span> word_runs(const TextLine& line) {
  std::vector<Span> runs;
  for (const TextWord& word : line.words) {
    std::vector<char32_t> codes = glyph_codes(word.text);
    if (codes.empty()) continue;
    if (!runs.empty() && !(is_cjk(runs.back().codes.back()) && is_cjk(codes.front()))) {
      runs.push_back(Span{{U' '}, 0, 0, true});
    }
    runs.push_back(Span{std::move(codes), double(word.box.left), double(word.box.right)});
  }
  return runs;
}

// A horizontal line's runs placed on the line: each ends where the next begins, since a gap
// inside a line would make readers insert a space of their own. A space, and a word that no
// space follows, reach the next word; a word whose box runs into the next word's ends there.
// No glyph gets less than `min_glyph` pixels, so that overlapping or empty boxes still keep
// their order, and a line pushed past its box's right end is drawn together into it: readers
// drop glyphs that begin beyond the page.
std::vector<Span> line_spans(const TextLine& line, double min_glyph) {
  std::vector<Span> runs = word_runs(line);
  if (runs.empty()) return runs;
  std::vector<double> next_word(runs.size() + 1, double(line.box.right));
  for (std::size_t i = runs.size(); i-- > 0;) {
    next_word[i] = runs[i].space ? next_word[i + 1] : runs[i].from;
  }
  const double start = runs.front().from;
  double at = start;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    Span& run = runs[i];
    double end = run.space ? at : std::min(run.to, next_word[i + 1]);
    if (i + 1 < runs.size() && (run.space || !runs[i + 1].space)) {
      end = std::max(end, runs[i + 1].from);
    }
    run.from = at;
    run.to = std::max(end, at + double(run.codes.size()) * min_glyph);
    at = run.to;
  }
  const double right = std::max(double(line.box.right), start + 1.0);
  if (at > right) {
    const double scale = (right - start) / (at - start);
    for (Span& run : runs) {
      run.from = start + (run.from - start) * scale;
      run.to = start + (run.to - start) * scale;
    }
  }
  return runs;
}

// A column's glyphs, to be spread evenly over the column: words recognised in columns have
// boxes too unsteady to place glyphs by, and even glyphs leave no gaps that readers would take
// for spaces.
std::vector<char32_t> column_glyphs(const TextLine& line) {
  std::vector<char32_t> glyphs;
  for (const Span& run : word_runs(line))
    glyphs.insert(glyphs.end(), run.codes.begin(), run.codes.end());
  return glyphs;
}

// The em of a block's columns, in pixels. A reader sets every glyph of a column one em long
// whatever its advance, so glyphs further apart than that leave gaps, which readers take for
// spaces, while closer glyphs overlap, which readers accept: the em is at least the largest
// pitch of the block's columns, except that a pitch beyond MAX_EM_PER_MEDIAN times their median
// belongs to a sparse column, which gets a smaller pitch than its box. Readers also keep
// columns together only as far apart as about one and a half em, and order the columns of a
// block right to left but separate blocks of columns left to right: the em grows to keep
// neighbouring columns together too, within MAX_EM_PER_MEDIAN times the largest pitch.
double column_em(const TextBlock& block) {
  std::vector<double> pitches;
  double widest_step = 0;
  const TextLine* previous = nullptr;
  for (const TextLine& line : block.lines) {
    const std::size_t glyphs = column_glyphs(line).size();
    const int length = line.box.bottom - line.box.top;
    if (glyphs == 0 || length <= 0) continue;
    pitches.push_back(double(length) / double(glyphs));
    if (previous) {
      const int step =
          (previous->box.left + previous->box.right) - (line.box.left + line.box.right);
      widest_step = std::max(widest_step, std::abs(step) / 2.0);
    }
    previous = &line;
  }
  if (pitches.empty()) return 0;
  std::sort(pitches.begin(), pitches.end());
  const double pitch_em = std::min(pitches.back(), pitches[pitches.size() / 2] * MAX_EM_PER_MEDIAN);
  return std::clamp(widest_step / MAX_COLUMN_STEP, pitch_em, pitch_em * MAX_EM_PER_MEDIAN);
}

// The advance of the font of a column whose glyphs lie `pitch` ems apart: the largest that
// is not longer, so that what is left to move between glyphs is a small step down.
int column_advance(double pitch) {
  int chosen = COLUMN_ADVANCES.front();
  for (const int advance : COLUMN_ADVANCES) {
    if (advance <= pitch * 1000 + 0.5) chosen = advance;
  }
  return chosen;
}

// The resource name of the column font of `advance` whose vertical origin is at the glyph's
// top (`up`) or bottom.
std::string column_font_name(int advance, bool up) {
  return (up ? "/FU" : "/FV") + std::to_string(advance / 10);
}

// Writes the operators of one page's text. Tracks the font and horizontal scaling in force, so
// that each is set only where it changes.
class ContentWriter {
 public:
  ContentWriter(double x_scale, double y_scale, double page_width, double page_height,
                SupplementaryCodes& codes)
      : _x_scale(x_scale),
        _y_scale(y_scale),
        _page_width(page_width),
        _page_height(page_height),
        _codes(codes) {}

  // The line's height is the font size; its glyphs stand on the baseline, each span stretched
  // with Tz over its stretch of the line, one text matrix per line.
  void horizontal_line(const TextLine& line) {
    const int height = line.box.bottom - line.box.top;
    if (height <= 0) return;
    const std::vector<Span> spans = line_spans(line, height * MIN_GLYPH_SHARE);
    if (spans.empty()) return;
    int baseline = line.baseline;
    if (baseline <= line.box.top || baseline > line.box.bottom) {
      baseline = line.box.bottom + height * DESCENT / (ASCENT - DESCENT);
    }
    const double size = height * _y_scale;
    set_font("/FH", size);
    move_to(spans.front().from * _x_scale, _page_height - baseline * _y_scale);
    for (const Span& span : spans) {
      set_scaling(100.0 * span.pitch() * _x_scale / size);
      _out += hex(span.codes) + " Tj\n";
    }
  }

  // A column: glyphs one `em` (pixels) wide, from the column's top, in the font whose
  // advance is the column's pitch or a little less; TJ adjustments make up the difference, a
  // step down too small for MuPDF to take for a gap (PDFium reads an adjustment that moves a
  // glyph up as a gap and writes a space). poppler places a column's glyph as if the text
  // position were its bottom left corner, pdf.js drops a glyph whose position is less than its
  // advance above the page's bottom, PDFium and MuPDF place it by the font's vertical origin:
  // that origin is the glyph's bottom left corner, but for the last glyph of a column that
  // ends less than an em above the page's bottom, whose origin is its top left.
  // The last glyph is a text object of its own: PDFium gathers consecutive text objects that
  // begin at about the same height into one line ordered left to right, which would join the
  // tops of neighbouring columns.
  void vertical_line(const TextLine& line, double em) {
    const std::vector<char32_t> glyphs = column_glyphs(line);
    const int length = line.box.bottom - line.box.top;
    if (glyphs.empty() || length <= 0 || line.box.right <= line.box.left || em <= 0) return;
    const double size = em * _y_scale;
    const double pitch = std::min(double(length) / double(glyphs.size()), em * MAX_COLUMN_PITCH);
    const int advance = column_advance(pitch / em);
    // The column stays on the page, where readers keep only glyphs whose position is.
    const double x = std::clamp((line.box.left + line.box.right) / 2.0 * _x_scale - size / 2, 0.0,
                                std::max(0.0, _page_width - size));
    const double top = _page_height - line.box.top * _y_scale;
    const double step = pitch * _y_scale;
    const std::string move = pdf_number(pitch / em * 1000 - advance, DECIMALS);
    set_scaling(100);
    const std::size_t last = glyphs.size() - 1;
    if (last > 0) {
      set_font(column_font_name(advance, false), size);
      move_to(x, top - step);
      std::string array = "[";
      for (std::size_t i = 0; i < last; ++i) {
        if (i > 0 && move != "0") array += move + " ";
        array += hex({glyphs[i]}) + (i + 1 < last ? " " : "");
      }
      _out += array + "] TJ\n";
    }
    const bool at_bottom = top - double(glyphs.size()) * step < size;
    set_font(column_font_name(advance, at_bottom), size);
    move_to(x, top - double(last + !at_bottom) * step);
    _out += hex({glyphs[last]}) + " Tj\n";
  }

  std::string finish() { return _out.empty() ? std::string() : "BT\n3 Tr\n" + _out + "ET\n"; }

 private:
  void move_to(double x, double y) {
    _out += "1 0 0 1 " + pdf_number(x, DECIMALS) + " " + pdf_number(y, DECIMALS) + " Tm\n";
  }

  // The characters as a string of 2-byte codes: a BMP character is its own code (mapped back
  // one to one by the ToUnicode map), one beyond it the code it is given for this PDF.
  std::string hex(const std::vector<char32_t>& characters) {
    std::string text = "<";
    for (const char32_t c : characters) {
      text += hex_code(c > 0xFFFF ? _codes.code_for(c) : char16_t(c));
    }
    return text + ">";
  }

  void set_font(const std::string& name, double size) {
    const std::string font = name + " " + pdf_number(size, DECIMALS) + " Tf\n";
    if (font != _font) _out += font;
    _font = font;
  }
  void set_scaling(double percent) {
    const std::string scaling = pdf_number(percent, DECIMALS);
    if (scaling != _scaling) _out += scaling + " Tz\n";
    _scaling = scaling;
  }

  double _x_scale;
  double _y_scale;
  double _page_width;
  double _page_height;
  SupplementaryCodes& _codes;
  std::string _out;
  std::string _font;
  std::string _scaling = "100";
};

// ---- the embedded font ----

// Glyph 0 (.notdef) has no outline; glyph 1 is the em box of a line, glyph 2 + i the box of a
// column glyph of COLUMN_ADVANCES[i], standing on the vertical origin.
constexpr int GLYPH_COUNT = 2 + int(COLUMN_ADVANCES.size());

struct GlyphBox {
  int bottom, top;
};

std::vector<GlyphBox> glyph_boxes() {
  std::vector<GlyphBox> boxes{{DESCENT, ASCENT}};
  for (const int advance : COLUMN_ADVANCES) boxes.push_back({DESCENT, DESCENT + advance});
  return boxes;
}

void put16(std::string& out, int value) {
  out += char((value >> 8) & 0xFF);
  out += char(value & 0xFF);
}
void put32(std::string& out, std::uint32_t value) {
  put16(out, int(value >> 16));
  put16(out, int(value & 0xFFFF));
}

std::uint32_t table_checksum(std::string_view table) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < table.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      word = word << 8 | (i + j < table.size() ? std::uint8_t(table[i + j]) : 0);
    }
    sum += word;
  }
  return sum;
}

struct Table {
  const char* tag;
  std::string data;
};

std::string head_table() {
  std::string t;
  put32(t, 0x00010000);  // version
  put32(t, 0x00010000);  // font revision
  put32(t, 0);           // checksum adjustment, filled in last
  put32(t, 0x5F0F3CF5);  // magic
  put16(t, 0x000B);      // baseline and left side bearing at 0, integer scaling
  put16(t, GLYPH_ADVANCE);
  for (int i = 0; i < 4; ++i) put32(t, 0);  // created, modified
  put16(t, 0);                              // bounding box
  put16(t, DESCENT);
  put16(t, GLYPH_ADVANCE);
  put16(t, ASCENT);
  put16(t, 0);  // style
  put16(t, 8);  // smallest readable size in pixels
  put16(t, 2);  // direction hint
  put16(t, 0);  // short loca offsets
  put16(t, 0);  // glyph data format
  return t;
}

std::string hhea_table() {
  std::string t;
  put32(t, 0x00010000);
  put16(t, ASCENT);
  put16(t, DESCENT);
  put16(t, 0);              // line gap
  put16(t, GLYPH_ADVANCE);  // largest advance
  put16(t, 0);              // smallest left side bearing
  put16(t, 0);              // smallest right side bearing
  put16(t, 0);              // largest extent
  put16(t, 1);              // caret slope: vertical
  put16(t, 0);
  put16(t, 0);                              // caret offset
  for (int i = 0; i < 4; ++i) put16(t, 0);  // reserved
  put16(t, 0);                              // metric data format
  put16(t, GLYPH_COUNT);                    // horizontal metrics
  return t;
}

std::string maxp_table() {
  std::string t;
  put32(t, 0x00010000);
  put16(t, GLYPH_COUNT);
  put16(t, 4);  // points
  put16(t, 1);  // contours
  put16(t, 0);  // composite points
  put16(t, 0);  // composite contours
  put16(t, 2);  // zones
  for (int i = 0; i < 8; ++i) put16(t, 0);
  return t;
}

// Windows Unicode BMP: the one segment that every cmap ends with, mapping nothing.
std::string cmap_table() {
  std::string t;
  put16(t, 0);  // version
  put16(t, 1);  // one subtable
  put16(t, 3);  // Windows
  put16(t, 1);  // Unicode BMP
  put32(t, 12);
  put16(t, 4);  // format
  put16(t, 24);
  put16(t, 0);       // language
  put16(t, 2);       // segments × 2
  put16(t, 2);       // search range
  put16(t, 0);       // entry selector
  put16(t, 0);       // range shift
  put16(t, 0xFFFF);  // end
  put16(t, 0);       // reserved
  put16(t, 0xFFFF);  // start
  put16(t, 1);       // delta: U+FFFF maps to glyph 0
  put16(t, 0);       // range offset
  return t;
}

std::string name_table() {
  const std::vector<std::pair<int, std::string_view>> names{
      {1, FONT_NAME}, {2, "Regular"}, {4, FONT_NAME}, {6, FONT_NAME}};
  std::string records;
  std::string strings;
  for (const auto& [id, text] : names) {
    put16(records, 3);      // Windows
    put16(records, 1);      // Unicode BMP
    put16(records, 0x409);  // English
    put16(records, id);
    put16(records, int(text.size() * 2));
    put16(records, int(strings.size()));
    for (const char c : text) put16(strings, c);  // ASCII as UTF-16BE
  }
  std::string t;
  put16(t, 0);
  put16(t, int(names.size()));
  put16(t, int(6 + records.size()));
  return t + records + strings;
}

std::string post_table() {
  std::string t;
  put32(t, 0x00030000);  // no glyph names
  put32(t, 0);           // italic angle
  put16(t, -100);        // underline position
  put16(t, 50);          // underline thickness
  put32(t, 1);           // fixed pitch
  for (int i = 0; i < 4; ++i) put32(t, 0);
  return t;
}

std::string hmtx_table() {
  std::string t;
  for (int glyph = 0; glyph < GLYPH_COUNT; ++glyph) {
    put16(t, GLYPH_ADVANCE);
    put16(t, 0);
  }
  return t;
}

// One rectangle, clockwise from the bottom left: readers size a character's box (PDFium) and
// a selection from the glyph's outline, so an outline without area leaves nothing to see.
std::string box_glyph(const GlyphBox& box) {
  std::string t;
  put16(t, 1);  // contours
  put16(t, 0);
  put16(t, box.bottom);
  put16(t, GLYPH_ADVANCE);
  put16(t, box.top);
  put16(t, 3);                              // last point of the contour
  put16(t, 0);                              // no instructions
  for (int i = 0; i < 4; ++i) t += '\x01';  // on the curve, 2-byte coordinates
  for (const int dx : {0, 0, GLYPH_ADVANCE, 0}) put16(t, dx);
  for (const int dy : {box.bottom, box.top - box.bottom, 0, box.bottom - box.top}) put16(t, dy);
  return t;
}

// The glyf table and its short loca offsets (half the byte offset). Glyph 0 is empty.
std::pair<std::string, std::string> glyf_and_loca_tables() {
  std::string glyf;
  std::string loca;
  put16(loca, 0);
  for (const GlyphBox& box : glyph_boxes()) {
    put16(loca, int(glyf.size() / 2));
    glyf += box_glyph(box);
  }
  put16(loca, int(glyf.size() / 2));
  return {glyf, loca};
}

}  // namespace

std::string text_layer_true_type_font() {
  const auto [glyf, loca] = glyf_and_loca_tables();
  const std::vector<Table> tables{
      {"cmap", cmap_table()}, {"glyf", glyf},         {"head", head_table()},
      {"hhea", hhea_table()}, {"hmtx", hmtx_table()}, {"loca", loca},
      {"maxp", maxp_table()}, {"name", name_table()}, {"post", post_table()},
  };
  const int count = int(tables.size());
  int power = 1;
  int selector = 0;
  while (power * 2 <= count) {
    power *= 2;
    ++selector;
  }
  std::string font;
  put32(font, 0x00010000);
  put16(font, count);
  put16(font, power * 16);
  put16(font, selector);
  put16(font, count * 16 - power * 16);
  std::size_t offset = 12 + 16 * tables.size();
  std::string body;
  std::size_t head_at = 0;
  for (const Table& table : tables) {
    font += table.tag;
    put32(font, table_checksum(table.data));
    put32(font, std::uint32_t(offset));
    put32(font, std::uint32_t(table.data.size()));
    if (std::string_view(table.tag) == "head") head_at = offset;
    std::string padded = table.data;
    padded.resize((padded.size() + 3) / 4 * 4, '\0');
    body += padded;
    offset += padded.size();
  }
  font += body;
  const std::uint32_t adjustment = 0xB1B0AFBAu - table_checksum(font);
  std::string patch;
  put32(patch, adjustment);
  font.replace(head_at + 8, 4, patch);
  return font;
}

char16_t SupplementaryCodes::code_for(char32_t character) {
  const auto known = _codes.find(character);
  if (known != _codes.end()) return known->second;
  if (_characters.size() == COUNT) return 0xFFFD;
  const char16_t code = char16_t(FIRST + _characters.size());
  _codes.emplace(character, code);
  _characters.push_back(character);
  return code;
}

std::string text_layer_content(const PageText& text, double page_width_pt, double page_height_pt,
                               SupplementaryCodes& codes) {
  if (text.image_width <= 0 || text.image_height <= 0) return {};
  ContentWriter writer(page_width_pt / text.image_width, page_height_pt / text.image_height,
                       page_width_pt, page_height_pt, codes);
  for (const TextBlock& block : text.blocks) {
    const double em = block.vertical ? column_em(block) : 0;
    for (const TextLine& line : block.lines) {
      if (block.vertical) {
        writer.vertical_line(line, em);
      } else {
        writer.horizontal_line(line);
      }
    }
  }
  return writer.finish();
}

namespace {

std::string reference(int object) {
  return std::to_string(object) + " 0 R";
}

std::string stream(std::string dictionary, std::string_view data) {
  return "<< " + dictionary + "/Length " + std::to_string(data.size()) + " >>\nstream\n" +
         std::string(data) + "\nendstream";
}

std::string compressed_stream(const std::string& data) {
  const std::vector<std::uint8_t> packed =
      zlib_compress(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  return stream("/Filter /FlateDecode ",
                std::string_view(reinterpret_cast<const char*>(packed.data()), packed.size()));
}

std::string utf16_hex(char32_t c) {
  if (c <= 0xFFFF) return hex_code(char16_t(c));
  c -= 0x10000;
  return hex_code(char16_t(0xD800 + (c >> 10))) + hex_code(char16_t(0xDC00 + (c & 0x3FF)));
}

// Every 2-byte code outside the surrogates to the UTF-16 code unit of the same value; the
// surrogate codes given out to characters beyond the BMP to their surrogate pairs.
std::string to_unicode_cmap(const SupplementaryCodes& codes) {
  std::vector<std::string> ranges;
  for (int high = 0; high < 0x100; ++high) {
    if (high >= 0xD8 && high <= 0xDF) continue;
    char line[40];
    std::snprintf(line, sizeof line, "<%02X00> <%02XFF> <%02X00>\n", high, high, high);
    ranges.emplace_back(line);
  }
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // A CMap section holds at most 100 entries.
  for (std::size_t at = 0; at < ranges.size(); at += 100) {
    const std::size_t count = std::min<std::size_t>(100, ranges.size() - at);
    cmap += std::to_string(count) + " beginbfrange\n";
    for (std::size_t i = at; i < at + count; ++i) cmap += ranges[i];
    cmap += "endbfrange\n";
  }
  const std::vector<char32_t>& characters = codes.characters();
  for (std::size_t at = 0; at < characters.size(); at += 100) {
    const std::size_t count = std::min<std::size_t>(100, characters.size() - at);
    cmap += std::to_string(count) + " beginbfchar\n";
    for (std::size_t i = at; i < at + count; ++i) {
      // Appended piece by piece: GCC 12 takes `"<" + std::string` for an overlapping copy.
      cmap += '<';
      cmap += hex_code(char16_t(SupplementaryCodes::FIRST + i));
      cmap += "> <";
      cmap += utf16_hex(characters[i]);
      cmap += ">\n";
    }
    cmap += "endbfchar\n";
  }
  return cmap + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// A font of the layer: its resource name, the glyph every code shows, and for a column font
// the vertical origin's height over the glyph's horizontal origin.
struct LayerFont {
  std::string name;
  int glyph;
  int advance = 0;
  int origin = 0;
};

// /FH for lines; for each column advance, /FVnn with the vertical origin at the glyph's bottom
// left and /FUnn with it at the top left.
std::vector<LayerFont> layer_fonts() {
  std::vector<LayerFont> fonts{{"/FH", 1}};
  for (std::size_t i = 0; i < COLUMN_ADVANCES.size(); ++i) {
    const int advance = COLUMN_ADVANCES[i];
    fonts.push_back({column_font_name(advance, false), 2 + int(i), advance, DESCENT});
    fonts.push_back({column_font_name(advance, true), 2 + int(i), advance, DESCENT + advance});
  }
  return fonts;
}

// Objects from `first`: the Type0 fonts, one CIDFont for each, the descriptor, the ToUnicode
// map, the font program, and a CIDToGIDMap for each glyph.
struct FontObjects {
  int first;
  int fonts;

  int type0(int font) const { return first + font; }
  int cid_font(int font) const { return first + fonts + font; }
  int descriptor() const { return first + 2 * fonts; }
  int to_unicode() const { return descriptor() + 1; }
  int font_file() const { return descriptor() + 2; }
  int cid_to_gid(int glyph) const { return descriptor() + 2 + glyph; }
};

}  // namespace

std::string text_layer_font_resources(int first_object_number) {
  const std::vector<LayerFont> fonts = layer_fonts();
  const FontObjects objects{first_object_number, int(fonts.size())};
  std::string resources = "<<";
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    resources += " " + fonts[i].name + " " + reference(objects.type0(int(i)));
  }
  return resources + " >>";
}

std::vector<std::string> text_layer_font_objects(int first_object_number,
                                                 const SupplementaryCodes& codes) {
  const std::vector<LayerFont> fonts = layer_fonts();
  const FontObjects objects{first_object_number, int(fonts.size())};
  const std::string name = std::string("/") + FONT_NAME;
  std::vector<std::string> bodies;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    bodies.push_back("<< /Type /Font /Subtype /Type0 /BaseFont " + name + " /Encoding /" +
                     (fonts[i].advance == 0 ? "Identity-H" : "Identity-V") + " /DescendantFonts [" +
                     reference(objects.cid_font(int(i))) + "] /ToUnicode " +
                     reference(objects.to_unicode()) + " >>");
  }
  for (const LayerFont& font : fonts) {
    std::string metrics;
    if (font.advance != 0) {
      const std::string position =
          std::to_string(-font.advance) + " 0 " + std::to_string(font.origin);
      metrics = " /DW2 [" + std::to_string(font.origin) + " " + std::to_string(-font.advance) +
                "] /W2 [0 65535 " + position + "]";
    }
    bodies.push_back("<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + name +
                     " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                     " /FontDescriptor " +
                     reference(objects.descriptor()) + " /CIDToGIDMap " +
                     reference(objects.cid_to_gid(font.glyph)) + " /DW " +
                     std::to_string(GLYPH_ADVANCE) + metrics + " >>");
  }
  bodies.push_back("<< /Type /FontDescriptor /FontName " + name + " /Flags 5 /FontBBox [0 " +
                   std::to_string(DESCENT) + " " + std::to_string(GLYPH_ADVANCE) + " " +
                   std::to_string(ASCENT) + "] /ItalicAngle 0 /Ascent " + std::to_string(ASCENT) +
                   " /Descent " + std::to_string(DESCENT) + " /CapHeight " +
                   std::to_string(ASCENT) + " /StemV 80 /FontFile2 " +
                   reference(objects.font_file()) + " >>");
  bodies.push_back(compressed_stream(to_unicode_cmap(codes)));
  const std::string program = text_layer_true_type_font();
  bodies.push_back(stream("/Length1 " + std::to_string(program.size()) + " ", program));
  for (int glyph = 1; glyph < GLYPH_COUNT; ++glyph) {
    // Every code shows the one glyph.
    std::string map(2 * 0x10000, '\0');
    for (std::size_t i = 1; i < map.size(); i += 2) map[i] = char(glyph);
    bodies.push_back(compressed_stream(map));
  }
  return bodies;
}

}  // namespace folivex
