#include "recognition/worker/tesseract_engine.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "core/errors.h"
#include "core/paths.h"
#include "core/unicode_text.h"
#include "recognition/page_text.h"
#include "recognition/worker/leptonica_pix.h"
#include "recognition/worker/ruby_filter.h"

namespace folivex {

namespace {

// Japanese characters smaller than this many pixels are read at twice the size: the engine's
// errors fall about threefold below it, and nothing is gained above.
constexpr int SMALL_CHARACTER_PX = 20;

const std::set<std::string> LANGUAGES{"jpn", "jpn_vert", "eng"};

// Read through the C++ library so that any file name the system takes works (Leptonica's own
// reader takes a narrow name, which on Windows is not UTF-8).
PixPtr read_image(const std::filesystem::path& image) {
  std::ifstream in(image, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) {
    throw FileSystemError("画像を読めません: " + path_to_utf8(image));
  }
  PixPtr pix(pixReadMem(reinterpret_cast<const l_uint8*>(bytes.data()), bytes.size()));
  if (!pix) throw FileSystemError("画像を読めません: " + path_to_utf8(image));
  return pix;
}

// Tesseract's own reading of its language data takes the file's name as the ANSI code page's
// on Windows, where a program folder named outside it (Japanese on a Western system) has no
// data; read here, the UTF-8 name reaches the file through the system's own form of the path.
bool read_data_file(const char* name, std::vector<char>* data) {
  std::ifstream in(path_from_utf8(name), std::ios::binary);
  if (!in) return false;
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The median size of the text lines across their direction: about a character's size.
int median_character_size(tesseract::TessBaseAPI& api, bool vertical) {
  std::unique_ptr<tesseract::PageIterator> it(api.AnalyseLayout());
  if (!it) return 0;
  std::vector<int> sizes;
  do {
    int left, top, right, bottom;
    if (it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) {
      sizes.push_back(vertical ? right - left : bottom - top);
    }
  } while (it->Next(tesseract::RIL_TEXTLINE));
  if (sizes.empty()) return 0;
  std::nth_element(sizes.begin(), sizes.begin() + std::ptrdiff_t(sizes.size() / 2), sizes.end());
  return sizes[sizes.size() / 2];
}

std::string trimmed(const char* text) {
  std::string t(text ? text : "");
  const auto first = t.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return t.substr(first, t.find_last_not_of(" \t\r\n") - first + 1);
}

PixelBox scaled_box(int left, int top, int right, int bottom, int scale) {
  return PixelBox{left / scale, top / scale, (right + scale - 1) / scale,
                  (bottom + scale - 1) / scale};
}

// Whether one side of the boundary between `before` and `after` is CJK and the other not.
bool script_changes(const std::string& before, const std::string& after) {
  const std::vector<char32_t> last = code_points(before);
  const std::vector<char32_t> first = code_points(after);
  return !last.empty() && !first.empty() && is_cjk(last.back()) != is_cjk(first.front());
}

PixelBox enclosing(const PixelBox& a, const PixelBox& b) {
  return PixelBox{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                  std::max(a.bottom, b.bottom)};
}

// Adds `word` to the line. Japanese sets digits and Latin words between kana and kanji without a
// space ("第1章", "2026年", "Windowsを"), which the engine reads as words of their own; in a
// line or column where it saw no blank before such a word, the word is joined to the one
// before, so that the text and the layer keep it as printed and a search for "2026年" finds it.
void add_word(TextLine& line, TextWord word, int blanks_before) {
  if (!line.words.empty() && blanks_before == 0 &&
      script_changes(line.words.back().text, word.text)) {
    TextWord& before = line.words.back();
    before.text += word.text;
    before.box = enclosing(before.box, word.box);
    return;
  }
  line.words.push_back(std::move(word));
}

PageText collect(tesseract::TessBaseAPI& api, int width, int height, int scale,
                 bool vertical_language) {
  PageText page{width, height, {}};
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (!it || it->Empty(tesseract::RIL_WORD)) return page;
  do {
    if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) {
      tesseract::Orientation orientation;
      tesseract::WritingDirection direction;
      tesseract::TextlineOrder order;
      float deskew = 0;
      it->Orientation(&orientation, &direction, &order, &deskew);
      page.blocks.push_back(TextBlock{
          {}, vertical_language || direction == tesseract::WRITING_DIRECTION_TOP_TO_BOTTOM});
    }
    if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
      TextLine line;
      int l, t, r, b;
      it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b);
      line.box = scaled_box(l, t, r, b, scale);
      int x1, y1, x2, y2;
      line.baseline = it->Baseline(tesseract::RIL_TEXTLINE, &x1, &y1, &x2, &y2)
                          ? (y1 + y2) / 2 / scale
                          : line.box.bottom;
      page.blocks.back().lines.push_back(std::move(line));
    }
    const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
    std::string word = trimmed(text.get());
    int l, t, r, b;
    if (!word.empty() && it->BoundingBox(tesseract::RIL_WORD, &l, &t, &r, &b)) {
      add_word(page.blocks.back().lines.back(),
               TextWord{std::move(word), scaled_box(l, t, r, b, scale)}, it->BlanksBeforeWord());
    }
  } while (it->Next(tesseract::RIL_WORD));
  // Lines the engine found but read nothing in are left out.
  for (TextBlock& block : page.blocks) {
    std::erase_if(block.lines, [](const TextLine& line) { return line.words.empty(); });
  }
  std::erase_if(page.blocks, [](const TextBlock& block) { return block.lines.empty(); });
  return page;
}

}  // namespace

TesseractEngine::TesseractEngine(std::filesystem::path tessdata) : _tessdata(std::move(tessdata)) {}

TesseractEngine::~TesseractEngine() = default;

void TesseractEngine::load(const std::string& language) {
  if (_api && _language == language) return;
  if (!LANGUAGES.contains(language)) {
    throw InvalidValueError("文字認識の言語が不正です: " + language);
  }
  _api.reset();
  auto api = std::make_unique<tesseract::TessBaseAPI>();
  // With no data in memory (a size of 0) the first argument is the data's folder.
  if (api->Init(path_to_utf8(_tessdata).c_str(), 0, language.c_str(), tesseract::OEM_LSTM_ONLY,
                nullptr, 0, nullptr, nullptr, false, read_data_file) != 0) {
    throw FileSystemError("文字認識の言語データを読めません: " +
                          path_to_utf8(_tessdata / (language + ".traineddata")));
  }
  // The engine's progress notes would otherwise go to standard error; Tesseract takes this
  // name for the null device on Windows too.
  api->SetVariable("debug_file", "/dev/null");
  // Vertical Japanese reads well only as one block of columns; the automatic layout analysis
  // takes its columns for lines of a horizontal page.
  api->SetPageSegMode(language == "jpn_vert" ? tesseract::PSM_SINGLE_BLOCK_VERT_TEXT
                                             : tesseract::PSM_AUTO);
  _api = std::move(api);
  _language = language;
}

PageText TesseractEngine::recognise(const std::filesystem::path& image, const std::string& language,
                                    int dpi) {
  load(language);
  const PixPtr image_read = read_image(image);
  const int width = int(pixGetWidth(image_read.get()));
  const int height = int(pixGetHeight(image_read.get()));
  const bool vertical = language == "jpn_vert";
  const PixPtr without_readings =
      language != "eng" ? without_ruby(image_read.get(), vertical) : nullptr;
  Pix* const pix = without_readings ? without_readings.get() : image_read.get();
  int scale = 1;
  _api->SetImage(pix);
  _api->SetSourceResolution(dpi);
  PixPtr enlarged;
  if (language != "eng") {
    const int size = median_character_size(*_api, vertical);
    if (size > 0 && size < SMALL_CHARACTER_PX) {
      enlarged.reset(pixScale(pix, 2.0f, 2.0f));
      if (enlarged) {
        scale = 2;
        _api->SetImage(enlarged.get());
        _api->SetSourceResolution(dpi * 2);
      }
    }
  }
  if (_api->Recognize(nullptr) != 0) {
    _api->Clear();
    throw RunTimeError("文字を認識できません: " + path_to_utf8(image));
  }
  PageText page = collect(*_api, width, height, scale, vertical);
  _api->Clear();
  return page;
}

}  // namespace folivex
