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
#include "core/png_chunks.h"
#include "core/replacement_file.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;

constexpr double POINTS_PER_INCH = 72.0;
// PDF readers need not show a page larger than 200 inches a side.
constexpr double MAX_PAGE_POINTS = 14400.0;

// One page as the first reading of its file found it.
struct Page {
  fs::path path;
  int width = 0;
  int height = 0;
  // For a PNG whose compressed data is copied as it is (its header's copied_channels() is 1
  // or 3): the header and the total length of its IDAT data. Empty for an image that is
  // decoded and compressed again.
  std::optional<PngHeader> copied;
  std::size_t copied_size = 0;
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

// Reads an input once, completely: its size, whether its compressed data can be copied, and
// every check that can find damage before anything is written. A PNG to be copied is checked
// without decompressing (chunk CRCs, structure, zlib header, enough data for its size); any
// other image is decoded once. Throws FileSystemError.
Page inspect_page(const fs::path& path, std::vector<std::uint8_t>& buffer, double screen_dpi) {
  const std::span<const std::uint8_t> file = read_file(path, buffer);
  if (has_png_signature(file)) {
    try {
      const PngLayout layout = walk_png(file, ChunkCheck::CRC);
      check_page_size(path, layout.header.width, layout.header.height, screen_dpi);
      if (layout.header.copied_channels() != 0) {
        check_copied_data(file, layout);
        return Page{path, int(layout.header.width), int(layout.header.height), layout.header,
                    layout.idat_size};
      }
    } catch (const MalformedPng& error) {
      throw FileSystemError(cannot_open_image(path, error.what()));
    }
  }
  const vips::VImage image = open_image_bytes(file, path);
  check_page_size(path, std::uint64_t(image.width()), std::uint64_t(image.height()), screen_dpi);
  check_decodes(image, path);
  return Page{path, image.width(), image.height()};
}

// The page's compressed pixels, ready for a /FlateDecode stream with PNG predictors: the
// file's own IDAT data, or for any other image its pixels as 8-bit RGB compressed again.
// Reads the file once more, into `buffer`; the result lies in `buffer`.
std::span<const std::uint8_t> page_data(const Page& page, std::vector<std::uint8_t>& buffer) {
  const std::span<std::uint8_t> file = read_file(page.path, buffer);
  if (page.copied) {
    // Checked when first read; only a file changed since then can differ now.
    PngLayout layout;
    try {
      layout = walk_png(file, ChunkCheck::LAYOUT);
    } catch (const MalformedPng& error) {
      throw FileSystemError(cannot_open_image(page.path, error.what()));
    }
    if (layout.header != *page.copied || layout.idat_size != page.copied_size) {
      throw FileSystemError(cannot_open_image(page.path, "PDFの作成中にファイルが変わりました"));
    }
    return file.first(gather_idat(file, layout));
  }
  const vips::VImage image = to_rgb8(open_image_bytes(file, page.path));
  if (image.width() != page.width || image.height() != page.height) {
    throw FileSystemError(cannot_open_image(page.path, "PDFの作成中にファイルが変わりました"));
  }
  try {
    buffer = encode_png(image);  // decodes the file's bytes, which `buffer` held until now
  } catch (const FileSystemError& error) {
    throw FileSystemError(cannot_open_image(page.path, error.what()));
  }
  const PngLayout layout = walk_png(buffer, ChunkCheck::LAYOUT);
  return std::span(buffer).first(gather_idat(buffer, layout));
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
  // Writes `path`; failures name `destination`, the file the user knows.
  PdfFile(const fs::path& path, const fs::path& destination)
      : _destination(destination), _out(path, std::ios::binary) {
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
    if (_offsets.size() < number) _offsets.resize(number);
    _offsets[number - 1] = _position;
    write(std::to_string(number) + " 0 obj\n");
  }
  void finish(std::size_t root) {
    const std::uint64_t xref = _position;
    std::string table =
        "xref\n0 " + std::to_string(_offsets.size() + 1) + "\n0000000000 65535 f\r\n";
    char entry[24];
    for (const std::uint64_t offset : _offsets) {
      std::snprintf(entry, sizeof entry, "%010llu 00000 n\r\n",
                    static_cast<unsigned long long>(offset));
      table += entry;
    }
    table += "trailer\n<< /Size " + std::to_string(_offsets.size() + 1) + " /Root " +
             std::to_string(root) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    write(table);
    errno = 0;
    _out.close();
    if (!_out) fail();
  }

 private:
  // The stream keeps no reason; errno still holds the one of the system call that failed
  // (a full disk: ENOSPC).
  [[noreturn]] void fail() const {
    const int code = errno;
    throw FileSystemError("PDFを書き込めません: " + path_to_utf8(_destination) + ": " +
                          (code != 0
                               ? os_error_message(std::error_code(code, std::generic_category()))
                               : std::string("書き込みに失敗しました")));
  }

  fs::path _destination;
  std::ofstream _out;
  std::uint64_t _position = 0;
  std::vector<std::uint64_t> _offsets;
};

// One page per image, each as large as the image was on the screen. Objects: 1 catalogue,
// 2 page tree, then per page its page, image and content stream. The pixel data of each page
// is read just before it is written, into one reused buffer, so memory does not grow with
// the number of pages.
void write_pdf(const std::vector<Page>& pages, double screen_dpi, const fs::path& file,
               const fs::path& destination) {
  PdfFile pdf(file, destination);
  // The binary comment marks the file as binary for transfer tools.
  pdf.write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  pdf.begin_object(1);
  pdf.write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  pdf.begin_object(2);
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(3 + 3 * i) + " 0 R ";
  pdf.write("<< /Type /Pages /Count " + std::to_string(pages.size()) + " /Kids [" + kids +
            "] >>\nendobj\n");

  std::vector<std::uint8_t> buffer;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const Page& page = pages[i];
    const std::size_t page_object = 3 + 3 * i;
    const std::string page_width = points(page.width, screen_dpi);
    const std::string page_height = points(page.height, screen_dpi);
    pdf.begin_object(page_object);
    pdf.write("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + page_width + " " + page_height +
              "] /Resources << /XObject << /Im0 " + std::to_string(page_object + 1) +
              " 0 R >> >> /Contents " + std::to_string(page_object + 2) + " 0 R >>\nendobj\n");

    const std::span<const std::uint8_t> data = page_data(page, buffer);
    const bool grey = page.copied && page.copied->copied_channels() == 1;
    const std::string width = std::to_string(page.width);
    pdf.begin_object(page_object + 1);
    pdf.write("<< /Type /XObject /Subtype /Image /Width " + width + " /Height " +
              std::to_string(page.height) + " /ColorSpace " +
              (grey ? "/DeviceGray" : "/DeviceRGB") +
              " /BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors " +
              (grey ? "1" : "3") + " /BitsPerComponent 8 /Columns " + width + " >> /Length " +
              std::to_string(data.size()) + " >>\nstream\n");
    pdf.write(data.data(), data.size());
    pdf.write("\nendstream\nendobj\n");

    const std::string content = "q " + page_width + " 0 0 " + page_height + " 0 0 cm /Im0 Do Q\n";
    pdf.begin_object(page_object + 2);
    pdf.write("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
              "endstream\nendobj\n");
  }
  pdf.finish(1);
}

bool is_cancelled(const CancelSignal* cancel) {
  return cancel && cancel->is_set();
}

}  // namespace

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

  // Every input is read and checked before anything exists on disk, and read again while
  // the PDF is written: holding the data in between would make memory grow with the pages.
  std::vector<Page> pages;
  std::vector<std::uint8_t> buffer;
  for (const fs::path& input : inputs) {
    if (is_cancelled(cancel)) return std::nullopt;
    pages.push_back(inspect_page(input, buffer, screen_dpi));
  }
  if (pages.empty()) throw InvalidValueError("PDFにする画像がありません");
  buffer = {};

  ReplacementFile temp(destination, ".pdf");
  write_pdf(pages, screen_dpi, temp.path(), destination);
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
