#include "recognition/page_text_codec.h"

#include <charconv>
#include <cstddef>

#include "core/errors.h"

namespace folivex {

namespace {

void put(std::string& out, long long value) {
  out += std::to_string(value);
  out += ' ';
}

void put_box(std::string& out, const PixelBox& box) {
  put(out, box.left);
  put(out, box.top);
  put(out, box.right);
  put(out, box.bottom);
}

// Reads back what put() wrote; every failure is the same malformed record.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : _bytes(bytes) {}

  long long number(long long min, long long max) {
    long long value = 0;
    const char* begin = _bytes.data() + _at;
    const char* end = _bytes.data() + _bytes.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr == end || *ptr != ' ' || value < min || value > max) fail();
    _at += std::size_t(ptr - begin) + 1;
    return value;
  }

  int coordinate() { return int(number(-COORDINATE_LIMIT, COORDINATE_LIMIT)); }

  PixelBox box() {
    PixelBox b;
    b.left = coordinate();
    b.top = coordinate();
    b.right = coordinate();
    b.bottom = coordinate();
    return b;
  }

  // A count of records that each take at least `record_size` more bytes, so that a damaged
  // count cannot reserve memory the bytes could never fill.
  std::size_t count(std::size_t record_size) {
    return std::size_t(number(0, (long long)((_bytes.size() - _at) / record_size)));
  }

  std::string text(std::size_t length) {
    if (length > _bytes.size() - _at) fail();
    std::string t(_bytes.substr(_at, length));
    _at += length;
    return t;
  }

  void finish() const {
    if (_at != _bytes.size()) fail();
  }

 private:
  static constexpr long long COORDINATE_LIMIT = 1LL << 30;

  [[noreturn]] static void fail() { throw InvalidValueError("文字認識の結果が壊れています"); }

  std::string_view _bytes;
  std::size_t _at = 0;
};

// The fewest bytes a word, a line and a block take: their numbers at one digit each.
constexpr std::size_t WORD_SIZE = 10;
constexpr std::size_t LINE_SIZE = 12;
constexpr std::size_t BLOCK_SIZE = 4;

}  // namespace

std::string encode_page_text(const PageText& page) {
  std::string out;
  put(out, page.image_width);
  put(out, page.image_height);
  put(out, (long long)page.blocks.size());
  for (const TextBlock& block : page.blocks) {
    put(out, block.vertical ? 1 : 0);
    put(out, (long long)block.lines.size());
    for (const TextLine& line : block.lines) {
      put_box(out, line.box);
      put(out, line.baseline);
      put(out, (long long)line.words.size());
      for (const TextWord& word : line.words) {
        put_box(out, word.box);
        put(out, (long long)word.text.size());
        out += word.text;
      }
    }
  }
  return out;
}

PageText decode_page_text(std::string_view bytes) {
  Reader in(bytes);
  PageText page;
  page.image_width = in.coordinate();
  page.image_height = in.coordinate();
  page.blocks.resize(in.count(BLOCK_SIZE));
  for (TextBlock& block : page.blocks) {
    block.vertical = in.number(0, 1) == 1;
    block.lines.resize(in.count(LINE_SIZE));
    for (TextLine& line : block.lines) {
      line.box = in.box();
      line.baseline = in.coordinate();
      line.words.resize(in.count(WORD_SIZE));
      for (TextWord& word : line.words) {
        word.box = in.box();
        word.text = in.text(std::size_t(in.number(0, (long long)bytes.size())));
      }
    }
  }
  in.finish();
  return page;
}

}  // namespace folivex
