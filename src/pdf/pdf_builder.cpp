#include "pdf/pdf_builder.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/errors.h"
#include "core/os_error.h"
#include "core/paths.h"
#include "core/replacement_file.h"
#include "images/image_library.h"
#include "pdf/pdf_cross_reference.h"
#include "pdf/pdf_document_info.h"
#include "pdf/pdf_number.h"
#include "pdf/pdf_text_layer.h"
#include "pdf/png_chunks.h"
#include "recognition/page_text.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;

constexpr double POINTS_PER_INCH = 72.0;
// Decimals of the page sizes in points.
constexpr int POINT_DECIMALS = 4;
// PDF readers need not show a page larger than 200 inches a side.
constexpr double MAX_PAGE_POINTS = 14400.0;

// Page files are read in blocks of this size: small enough that each block is still in the
// processor's cache when its CRC is computed and it is written out, as `cat` copies.
constexpr std::size_t BLOCK_SIZE = 128 * 1024;

// Why a file cannot be read at all, in the user's words.
std::string unreadable_reason(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) return "ファイルがありません";
  if (!fs::is_regular_file(status)) return "ファイルではありません";
  return "ファイルを読み込めません";
}

// The buffers of one PDF's reading, reused from page to page so that memory does not grow with
// the pages.
struct ReadBuffers {
  std::vector<std::uint8_t> first;  // a page file's first block
  std::vector<std::uint8_t> block;  // the block being passed on
  std::vector<std::uint8_t> whole;  // an image to be decoded, and its encoding
};

// One open page file, its first block read.
class PageFile {
 public:
  // Throws FileSystemError naming the file.
  PageFile(const fs::path& path, std::vector<std::uint8_t>& first) : _path(path) {
    // A folder opens for reading too (on Linux), with a nonsensical size.
    std::error_code error;
    _file.pubsetbuf(nullptr, 0);  // unbuffered: reads go straight into the caller's buffers
    if (!fs::is_regular_file(path, error) || !_file.open(path, std::ios::in | std::ios::binary)) {
      throw FileSystemError(cannot_open_image(path, unreadable_reason(path)));
    }
    const std::streamoff end = _file.pubseekoff(0, std::ios::end, std::ios::in);
    if (end < 0 || _file.pubseekoff(0, std::ios::beg, std::ios::in) != 0) {
      throw FileSystemError(cannot_open_image(path, unreadable_reason(path)));
    }
    _size = std::uint64_t(end);
    first.resize(BLOCK_SIZE);
    _first = std::span(first).first(std::size_t(std::min<std::uint64_t>(_size, BLOCK_SIZE)));
    read_at(0, std::span(first.data(), _first.size()));
  }

  const fs::path& path() const { return _path; }
  std::uint64_t size() const { return _size; }
  std::span<const std::uint8_t> first() const { return _first; }

  // Fills `out` from `offset`. Throws FileSystemError when the file ends first.
  void read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (_file.pubseekpos(std::streamoff(offset), std::ios::in) != std::streamoff(offset) ||
        _file.sgetn(reinterpret_cast<char*>(out.data()), std::streamsize(out.size())) !=
            std::streamsize(out.size())) {
      throw FileSystemError(cannot_open_image(_path, "ファイルを最後まで読み込めません"));
    }
  }

  // The whole file in `buffer` (only the part after the first block is read now). Throws
  // FileSystemError.
  std::span<std::uint8_t> whole(std::vector<std::uint8_t>& buffer) {
    try {
      if (buffer.size() < _size) buffer.resize(std::size_t(_size));
    } catch (const std::bad_alloc&) {
      throw FileSystemError(cannot_open_image(_path, "ファイルが大きすぎて読み込めません"));
    }
    std::copy(_first.begin(), _first.end(), buffer.begin());
    const std::span<std::uint8_t> file(buffer.data(), std::size_t(_size));
    read_at(_first.size(), file.subspan(_first.size()));
    return file;
  }

 private:
  fs::path _path;
  std::filebuf _file;
  std::uint64_t _size = 0;
  std::span<const std::uint8_t> _first;
};

// A page file's bytes for walk_png, from its start: the first block as it was read, then reads
// of `read_size` bytes (more when more is asked for) into `buffer`.
class PageFileReader : public ChunkReader {
 public:
  PageFileReader(PageFile& file, std::vector<std::uint8_t>& buffer, std::size_t read_size)
      : _file(file), _buffer(buffer), _read_size(read_size) {}

  std::span<const std::uint8_t> next(std::size_t at_most) override {
    if (_position >= _file.size()) return {};
    std::span<const std::uint8_t> window = _file.first();
    std::uint64_t start = 0;
    if (_position >= window.size()) {
      if (_position < _window_start || _position >= _window_start + _window.size()) {
        fill(at_most);
      }
      window = _window;
      start = _window_start;
    }
    const std::span<const std::uint8_t> piece =
        window.subspan(std::size_t(_position - start))
            .first(std::min(at_most, window.size() - std::size_t(_position - start)));
    _position += piece.size();
    return piece;
  }

  bool skip(std::uint64_t count) override {
    if (count > _file.size() - _position) return false;
    _position += count;
    return true;
  }

 private:
  void fill(std::size_t at_most) {
    const std::size_t size = std::size_t(std::min<std::uint64_t>(
        std::max(_read_size, std::min(at_most, BLOCK_SIZE)), _file.size() - _position));
    if (_buffer.size() < size) _buffer.resize(size);
    _file.read_at(_position, std::span(_buffer.data(), size));
    _window = std::span(_buffer.data(), size);
    _window_start = _position;
  }

  PageFile& _file;
  std::vector<std::uint8_t>& _buffer;
  std::size_t _read_size;
  std::uint64_t _position = 0;
  std::uint64_t _window_start = 0;
  std::span<const std::uint8_t> _window;
};

void check_page_size(const fs::path& path, std::uint64_t width, std::uint64_t height,
                     double screen_dpi) {
  const double longest = double(std::max(width, height)) / screen_dpi * POINTS_PER_INCH;
  if (longest > MAX_PAGE_POINTS) {
    throw FileSystemError(cannot_open_image(
        path, std::to_string(width) + "×" + std::to_string(height) +
                  "ピクセルの画像はPDFのページにするには大きすぎます（1辺200インチまで）"));
  }
}

// A page's image as it goes into the PDF: its size, and compressed rows ready for a
// /FlateDecode stream with PNG predictors, `data_size` bytes that `write_data` writes.
struct PageImage {
  int width = 0;
  int height = 0;
  int channels = 3;  // 1 grey, 3 RGB
  std::size_t data_size = 0;
  std::function<void(const IdatSink&)> write_data;
};

// The image of a PNG whose compressed data goes into the PDF as it is: the chunk headers are
// walked now (a few small reads past the first block); the data is read once, while it is
// written, each chunk's CRC compared as it passes, so the bytes checked are the bytes written.
PageImage copied_image(PageFile& file, ReadBuffers& buffers, const PngLayout& layout) {
  return PageImage{int(layout.header.width), int(layout.header.height),
                   layout.header.copied_channels(), layout.idat_size,
                   [&file, &buffers, layout](const IdatSink& sink) {
                     PageFileReader reader(file, buffers.block, BLOCK_SIZE);
                     PngLayout written;
                     try {
                       written = walk_png(reader, ChunkCheck::CRC, sink);
                     } catch (const MalformedPng& error) {
                       throw FileSystemError(cannot_open_image(file.path(), error.what()));
                     }
                     if (written.header != layout.header || written.idat_size != layout.idat_size) {
                       throw FileSystemError(
                           cannot_open_image(file.path(), "PDFの作成中にファイルが変わりました"));
                     }
                   }};
}

// The image of any other input: decoded from the whole file and compressed again as 8-bit RGB
// into `buffers.whole`.
PageImage decoded_image(PageFile& file, ReadBuffers& buffers, double screen_dpi) {
  const fs::path& path = file.path();
  std::vector<std::uint8_t> encoded;
  {
    const std::span<const std::uint8_t> bytes = file.whole(buffers.whole);
    if (has_png_signature(bytes)) {
      try {
        walk_png(bytes, ChunkCheck::CRC);
      } catch (const MalformedPng& error) {
        throw FileSystemError(cannot_open_image(path, error.what()));
      }
    }
    // The images read `bytes` until they are gone. Decoding is sequential: the check and the
    // encoding each open the bytes anew.
    check_image_decodes(bytes, path, [&](ImageSize header) {
      check_page_size(path, std::uint64_t(header.width), std::uint64_t(header.height), screen_dpi);
    });
    encoded = image_as_rgb_png(bytes, path);
  }
  buffers.whole = std::move(encoded);
  const std::span<const std::uint8_t> png = buffers.whole;
  const PngLayout layout = walk_png(png, ChunkCheck::LAYOUT);
  return PageImage{int(layout.header.width), int(layout.header.height), 3, layout.idat_size,
                   [png, layout](const IdatSink& sink) {
                     for (const ByteRange& range : layout.idat) {
                       sink(png.subspan(range.offset, range.length));
                     }
                   }};
}

// Opens an input and checks what can be checked before its data is written: for a PNG to be
// copied, its chunk layout, size, zlib header and enough data for its pixels; any other image
// is decoded now. Throws FileSystemError naming the file.
PageImage open_page(PageFile& file, ReadBuffers& buffers, double screen_dpi) {
  if (has_png_signature(file.first())) {
    PageFileReader headers(file, buffers.block, 16);
    try {
      const PngLayout layout = walk_png(headers, ChunkCheck::LAYOUT);
      check_page_size(file.path(), layout.header.width, layout.header.height, screen_dpi);
      if (layout.header.copied_channels() != 0) {
        check_copied_data(layout);
        return copied_image(file, buffers, layout);
      }
    } catch (const MalformedPng& error) {
      throw FileSystemError(cannot_open_image(file.path(), error.what()));
    }
  }
  return decoded_image(file, buffers, screen_dpi);
}

// A length in points, rounded to the POINT_DECIMALS it is written with.
double points(int pixels, double screen_dpi) {
  return std::round(pixels / screen_dpi * POINTS_PER_INCH * 1e4) / 1e4;
}

// Writes the PDF's bytes and remembers where each object starts, for the cross-reference
// table.
class PdfFile {
 public:
  // Writes `path`; failures name `destination`, the file the user knows. An object may start at
  // `largest_offset` at most.
  // The empty temporary file is opened with truncation on purpose: ext4 then allocates and starts
  // writing its blocks at close, so the rename that publishes it is not committed before its data.
  PdfFile(const fs::path& path, const fs::path& destination, std::uint64_t largest_offset)
      : _destination(destination),
        _out(path, std::ios::binary | std::ios::trunc),
        _largest_offset(largest_offset) {
    if (!_out) fail();
  }

  void write(std::string_view text) { write(text.data(), text.size()); }
  void write(const void* data, std::size_t size) {
    errno = 0;
    _out.write(static_cast<const char*>(data), std::streamsize(size));
    _position += size;
    if (!_out) fail();
  }
  // Starts object `number`, which must be the next one.
  void begin_object(std::size_t number) {
    if (_position > _largest_offset || !_table.add(_position)) {
      // The cross-reference table has ten digits for an object's offset.
      fail("PDFが大きすぎます（" + std::to_string(_largest_offset) + "バイトまで）");
    }
    write(std::to_string(number) + " 0 obj\n");
  }
  // The next object's number.
  std::size_t next_object() const { return _table.size() + 1; }
  void finish(std::size_t root, std::optional<std::size_t> info) {
    write(_table.table(_position, root, info));
    errno = 0;
    _out.close();
    if (!_out) fail();
  }

 private:
  // The stream keeps no reason; errno still holds the one of the system call that failed
  // (a full disk: ENOSPC).
  [[noreturn]] void fail() const {
    const int code = errno;
    fail(code != 0 ? os_error_message(std::error_code(code, std::generic_category()))
                   : std::string("書き込みに失敗しました"));
  }
  [[noreturn]] void fail(const std::string& reason) const {
    throw FileSystemError("PDFを書き込めません: " + path_to_utf8(_destination) + ": " + reason);
  }

  fs::path _destination;
  std::ofstream _out;
  std::uint64_t _largest_offset;
  std::uint64_t _position = 0;
  CrossReference _table;
};

// Page `object`, its image (`object` + 1) and its content stream (`object` + 2): the image over
// the whole page, then the text layer's operators `text` (none when empty), whose fonts are the
// objects from `fonts`.
void write_page(PdfFile& pdf, std::size_t object, const PageImage& image, double screen_dpi,
                const std::string& text, std::size_t fonts) {
  const std::string page_width = pdf_number(points(image.width, screen_dpi), POINT_DECIMALS);
  const std::string page_height = pdf_number(points(image.height, screen_dpi), POINT_DECIMALS);
  const std::string font_resources =
      text.empty() ? std::string() : " /Font " + text_layer_font_resources(int(fonts));
  pdf.begin_object(object);
  pdf.write("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + page_width + " " + page_height +
            "] /Resources << /XObject << /Im0 " + std::to_string(object + 1) + " 0 R >>" +
            font_resources + " >> /Contents " + std::to_string(object + 2) + " 0 R >>\nendobj\n");

  const bool grey = image.channels == 1;
  const std::string width = std::to_string(image.width);
  pdf.begin_object(object + 1);
  pdf.write("<< /Type /XObject /Subtype /Image /Width " + width + " /Height " +
            std::to_string(image.height) + " /ColorSpace " + (grey ? "/DeviceGray" : "/DeviceRGB") +
            " /BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors " +
            (grey ? "1" : "3") + " /BitsPerComponent 8 /Columns " + width + " >> /Length " +
            std::to_string(image.data_size) + " >>\nstream\n");
  image.write_data(
      [&pdf](std::span<const std::uint8_t> data) { pdf.write(data.data(), data.size()); });
  pdf.write("\nendstream\nendobj\n");

  const std::string content =
      "q " + page_width + " 0 0 " + page_height + " 0 0 cm /Im0 Do Q\n" + text;
  pdf.begin_object(object + 2);
  pdf.write("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
            "endstream\nendobj\n");
}

// The text layer's operators for page `index`, empty for a page without text.
std::string text_operators(const PageTextSource& source, std::size_t index, const PageImage& image,
                           double screen_dpi, SupplementaryCodes& codes) {
  if (!source) return {};
  const std::optional<PageText> text = source(index);
  if (!text) return {};
  return text_layer_content(*text, points(image.width, screen_dpi),
                            points(image.height, screen_dpi), codes);
}

bool is_cancelled(const CancelSignal* cancel) {
  return cancel && cancel->is_set();
}

// One page per input, each as large as the image was on the screen, in one pass over the
// inputs: each is read once, while its page is written, into buffers reused from page to page,
// so memory does not grow with the pages. Objects: 1 catalogue, 2 page tree, then per page its
// page, image and content stream; after them, when some page has text, the text layer's
// fonts, and last the information dictionary when `info` has one. False when `cancel` was
// found set.
bool write_pdf(PdfFile& pdf, const std::vector<fs::path>& inputs, bool cover, double screen_dpi,
               const PageTextSource& text, const DocumentInfo& info, const CancelSignal* cancel) {
  // The binary comment marks the file as binary for transfer tools.
  pdf.write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  pdf.begin_object(1);
  pdf.write("<< /Type /Catalog /Pages 2 0 R" + catalogue_entries(info, cover) + " >>\nendobj\n");
  pdf.begin_object(2);
  std::string kids;
  for (std::size_t i = 0; i < inputs.size(); ++i) kids += std::to_string(3 + 3 * i) + " 0 R ";
  pdf.write("<< /Type /Pages /Count " + std::to_string(inputs.size()) + " /Kids [" + kids +
            "] >>\nendobj\n");

  const std::size_t fonts = 3 + 3 * inputs.size();
  bool some_text = false;
  SupplementaryCodes codes;
  ReadBuffers buffers;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (is_cancelled(cancel)) return false;
    PageFile file(inputs[i], buffers.first);
    const PageImage image = open_page(file, buffers, screen_dpi);
    const std::string operators = text_operators(text, i, image, screen_dpi, codes);
    some_text = some_text || !operators.empty();
    write_page(pdf, 3 + 3 * i, image, screen_dpi, operators, fonts);
  }
  if (some_text) {
    const std::vector<std::string> bodies = text_layer_font_objects(int(fonts), codes);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      pdf.begin_object(fonts + i);
      pdf.write(bodies[i] + "\nendobj\n");
    }
  }
  std::optional<std::size_t> info_object;
  if (const std::string dictionary = info_dictionary(info); !dictionary.empty()) {
    info_object = pdf.next_object();
    pdf.begin_object(*info_object);
    pdf.write(dictionary + "\nendobj\n");
  }
  pdf.finish(1, info_object);
  return true;
}

}  // namespace

PdfWriter::PdfWriter(std::uint64_t largest_offset) : _largest_offset(largest_offset) {}

std::optional<fs::path> PdfWriter::write(const fs::path& destination,
                                         const std::vector<fs::path>& files,
                                         const std::optional<fs::path>& cover,
                                         const CancelSignal* cancel, double screen_dpi,
                                         const PageTextSource& text, const DocumentInfo& info) {
  if (!std::isfinite(screen_dpi) || screen_dpi <= 0) {
    throw InvalidValueError("画面の解像度が不正です: " + std::to_string(screen_dpi));
  }
  std::vector<fs::path> inputs;
  const bool with_cover = cover && !cover->empty();
  if (with_cover) inputs.push_back(*cover);
  inputs.insert(inputs.end(), files.begin(), files.end());
  if (inputs.empty()) throw InvalidValueError("PDFにする画像がありません");
  if (is_cancelled(cancel)) return std::nullopt;

  // A damaged input found on the way, a failed write or a cancel leaves the destination as it
  // was: the temporary file goes with `temp`, after the stream on it is closed.
  ReplacementFile temp(destination, ".pdf");
  {
    PdfFile pdf(temp.path(), destination, _largest_offset);
    if (!write_pdf(pdf, inputs, with_cover, screen_dpi, text, info, cancel)) return std::nullopt;
  }
  on_written(temp.path());
  if (is_cancelled(cancel)) return std::nullopt;
  // A reader holding the old PDF open must not cost the user the new one.
  return temp.commit_or_beside();
}

void PdfWriter::on_written(const fs::path&) {}

void check_document_inputs(const std::vector<fs::path>& files, double screen_dpi) {
  ReadBuffers buffers;
  for (const fs::path& path : files) {
    PageFile file(path, buffers.first);
    open_page(file, buffers, screen_dpi);
  }
}

std::optional<fs::path> build_pdf(const fs::path& save, const std::vector<fs::path>& files,
                                  const std::optional<fs::path>& cover) {
  std::vector<fs::path> paths;
  for (const auto& name : files) paths.push_back(save / name);
  return PdfWriter().write(save / "cap_output.pdf", paths, cover);
}

}  // namespace folivex
