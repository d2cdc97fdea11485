#include "core/pdf_builder.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/errors.h"
#include "core/image_library.h"
#include "core/os_error.h"
#include "core/paths.h"
#include "core/pdf_cross_reference.h"
#include "core/png_chunks.h"
#include "core/replacement_file.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;

constexpr double POINTS_PER_INCH = 72.0;
// PDF readers need not show a page larger than 200 inches a side.
constexpr double MAX_PAGE_POINTS = 14400.0;

// A page's image as it goes into the PDF: compressed rows ready for a /FlateDecode stream with
// PNG predictors, as ranges of bytes held by the caller's buffer.
struct PageImage {
  int width = 0;
  int height = 0;
  int channels = 3;  // 1 grey, 3 RGB
  std::span<const std::uint8_t> bytes;
  std::vector<ByteRange> data;
  std::size_t data_size = 0;
};

// Why a file cannot be read at all, in the user's words.
std::string unreadable_reason(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) return "ファイルがありません";
  if (!fs::is_regular_file(status)) return "ファイルではありません";
  return "ファイルを読み込めません";
}

// The whole file in one read, into `buffer` (reused from file to file; it only grows). The
// file is opened once and closed on return. Throws FileSystemError.
std::span<std::uint8_t> read_file(const fs::path& path, std::vector<std::uint8_t>& buffer) {
  // A folder opens for reading too (on Linux), with a nonsensical size.
  std::error_code error;
  std::filebuf file;
  file.pubsetbuf(nullptr, 0);  // unbuffered: the read goes straight into `buffer`
  if (!fs::is_regular_file(path, error) || !file.open(path, std::ios::in | std::ios::binary)) {
    throw FileSystemError(cannot_open_image(path, unreadable_reason(path)));
  }
  const std::streamoff end = file.pubseekoff(0, std::ios::end, std::ios::in);
  if (end < 0 || file.pubseekoff(0, std::ios::beg, std::ios::in) != 0) {
    throw FileSystemError(cannot_open_image(path, unreadable_reason(path)));
  }
  const auto size = static_cast<std::size_t>(end);
  try {
    if (buffer.size() < size) buffer.resize(size);
  } catch (const std::bad_alloc&) {
    throw FileSystemError(cannot_open_image(path, "ファイルが大きすぎて読み込めません"));
  }
  if (file.sgetn(reinterpret_cast<char*>(buffer.data()), end) != end) {
    throw FileSystemError(cannot_open_image(path, "ファイルを最後まで読み込めません"));
  }
  return {buffer.data(), size};
}

void check_page_size(const fs::path& path, std::uint64_t width, std::uint64_t height,
                     double screen_dpi) {
  const double longest = double(std::max(width, height)) / screen_dpi * POINTS_PER_INCH;
  if (longest > MAX_PAGE_POINTS) {
    throw FileSystemError(cannot_open_image(
        path, std::to_string(width) + "×" + std::to_string(height) +
                  "ピクセルの画像はPDFのページにするには大きすぎます（1辺200インチまで）"));
  }
}

PageImage image_of(std::span<const std::uint8_t> png, const PngLayout& layout) {
  return PageImage{int(layout.header.width),
                   int(layout.header.height),
                   layout.header.copied_channels(),
                   png,
                   layout.idat,
                   layout.idat_size};
}

// Reads an input once, into `buffer`, and checks it completely. A PNG whose compressed data
// can be copied is checked without decompressing (chunk CRCs, structure, zlib header, enough
// data for its size) and its IDAT data is used where it lies, so the bytes checked are the
// bytes written. Any other image is decoded and compressed again as 8-bit RGB into `buffer`.
// Throws FileSystemError naming the file.
PageImage read_page(const fs::path& path, std::vector<std::uint8_t>& buffer, double screen_dpi) {
  const std::span<const std::uint8_t> file = read_file(path, buffer);
  if (has_png_signature(file)) {
    try {
      const PngLayout layout = walk_png(file, ChunkCheck::CRC);
      check_page_size(path, layout.header.width, layout.header.height, screen_dpi);
      if (layout.header.copied_channels() != 0) {
        check_copied_data(file, layout);
        return image_of(file, layout);
      }
    } catch (const MalformedPng& error) {
      throw FileSystemError(cannot_open_image(path, error.what()));
    }
  }
  std::vector<std::uint8_t> encoded;
  {
    // The images read `buffer` until they are gone. Decoding is sequential: the check and the
    // encoding each open the bytes anew.
    const vips::VImage image = open_image_bytes(file, path);
    check_page_size(path, std::uint64_t(image.width()), std::uint64_t(image.height()), screen_dpi);
    check_decodes(image, path);
    try {
      encoded = encode_png(to_rgb8(open_image_bytes(file, path)));
    } catch (const FileSystemError& error) {
      throw FileSystemError(cannot_open_image(path, error.what()));
    }
  }
  buffer = std::move(encoded);
  return image_of(buffer, walk_png(buffer, ChunkCheck::LAYOUT));
}

// A length in points, with as many decimals as matter and never a locale's decimal comma.
std::string points(int pixels, double screen_dpi) {
  const double value = std::round(pixels / screen_dpi * POINTS_PER_INCH * 1e4) / 1e4;
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
  std::string_view number(text, result.ptr);
  while (number.back() == '0') number.remove_suffix(1);
  if (number.back() == '.') number.remove_suffix(1);
  return std::string(number);
}

// Writes the PDF's bytes and remembers where each object starts, for the cross-reference
// table.
class PdfFile {
 public:
  // Writes `path`; failures name `destination`, the file the user knows. An object may start at
  // `largest_offset` at most.
  PdfFile(const fs::path& path, const fs::path& destination, std::uint64_t largest_offset)
      : _destination(destination), _out(path, std::ios::binary), _largest_offset(largest_offset) {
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
  void finish(std::size_t root) {
    write(_table.table(_position, root));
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

// Page `object`, its image (`object` + 1) and its content stream (`object` + 2).
void write_page(PdfFile& pdf, std::size_t object, const PageImage& image, double screen_dpi) {
  const std::string page_width = points(image.width, screen_dpi);
  const std::string page_height = points(image.height, screen_dpi);
  pdf.begin_object(object);
  pdf.write("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + page_width + " " + page_height +
            "] /Resources << /XObject << /Im0 " + std::to_string(object + 1) +
            " 0 R >> >> /Contents " + std::to_string(object + 2) + " 0 R >>\nendobj\n");

  const bool grey = image.channels == 1;
  const std::string width = std::to_string(image.width);
  pdf.begin_object(object + 1);
  pdf.write("<< /Type /XObject /Subtype /Image /Width " + width + " /Height " +
            std::to_string(image.height) + " /ColorSpace " + (grey ? "/DeviceGray" : "/DeviceRGB") +
            " /BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors " +
            (grey ? "1" : "3") + " /BitsPerComponent 8 /Columns " + width + " >> /Length " +
            std::to_string(image.data_size) + " >>\nstream\n");
  for (const ByteRange& range : image.data) {
    pdf.write(image.bytes.data() + range.offset, range.length);
  }
  pdf.write("\nendstream\nendobj\n");

  const std::string content = "q " + page_width + " 0 0 " + page_height + " 0 0 cm /Im0 Do Q\n";
  pdf.begin_object(object + 2);
  pdf.write("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
            "endstream\nendobj\n");
}

bool is_cancelled(const CancelSignal* cancel) {
  return cancel && cancel->is_set();
}

// One page per input, each as large as the image was on the screen, in one pass over the
// inputs: each is read once, just before its page is written, into one reused buffer, so
// memory does not grow with the pages. Objects: 1 catalogue, 2 page tree, then per page its
// page, image and content stream. False when `cancel` was found set.
bool write_pdf(PdfFile& pdf, const std::vector<fs::path>& inputs, double screen_dpi,
               const CancelSignal* cancel) {
  // The binary comment marks the file as binary for transfer tools.
  pdf.write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  pdf.begin_object(1);
  pdf.write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  pdf.begin_object(2);
  std::string kids;
  for (std::size_t i = 0; i < inputs.size(); ++i) kids += std::to_string(3 + 3 * i) + " 0 R ";
  pdf.write("<< /Type /Pages /Count " + std::to_string(inputs.size()) + " /Kids [" + kids +
            "] >>\nendobj\n");

  std::vector<std::uint8_t> buffer;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (is_cancelled(cancel)) return false;
    write_page(pdf, 3 + 3 * i, read_page(inputs[i], buffer, screen_dpi), screen_dpi);
  }
  pdf.finish(1);
  return true;
}

}  // namespace

PdfWriter::PdfWriter(std::uint64_t largest_offset) : _largest_offset(largest_offset) {}

std::optional<fs::path> PdfWriter::write(const fs::path& destination,
                                         const std::vector<fs::path>& files,
                                         const std::optional<fs::path>& cover,
                                         const CancelSignal* cancel, double screen_dpi) {
  if (!std::isfinite(screen_dpi) || screen_dpi <= 0) {
    throw InvalidValueError("画面の解像度が不正です: " + std::to_string(screen_dpi));
  }
  std::vector<fs::path> inputs;
  if (cover && !cover->empty()) inputs.push_back(*cover);
  inputs.insert(inputs.end(), files.begin(), files.end());
  if (inputs.empty()) throw InvalidValueError("PDFにする画像がありません");
  if (is_cancelled(cancel)) return std::nullopt;

  // A damaged input found on the way, a failed write or a cancel leaves the destination as it
  // was: the temporary file goes with `temp`, after the stream on it is closed.
  ReplacementFile temp(destination, ".pdf");
  {
    PdfFile pdf(temp.path(), destination, _largest_offset);
    if (!write_pdf(pdf, inputs, screen_dpi, cancel)) return std::nullopt;
  }
  on_written(temp.path());
  if (is_cancelled(cancel)) return std::nullopt;
  temp.commit();
  return destination;
}

void PdfWriter::on_written(const fs::path&) {}

std::optional<fs::path> build_pdf(const fs::path& save, const std::vector<fs::path>& files,
                                  const std::optional<fs::path>& cover) {
  std::vector<fs::path> paths;
  for (const auto& name : files) paths.push_back(save / name);
  return PdfWriter().write(save / "cap_output.pdf", paths, cover);
}

}  // namespace folivex
