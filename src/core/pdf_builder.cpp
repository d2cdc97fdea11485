#include "core/pdf_builder.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "core/errors.h"
#include "core/image_library.h"
#include "core/paths.h"
#include "core/replacement_file.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;

constexpr std::array<unsigned char, 8> PNG_SIGNATURE{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint32_t MAX_CHUNK_LENGTH = 0x7fff'ffff;

// Bytes [offset, offset + length) of a file.
struct Extent {
  std::uint64_t offset = 0;
  std::uint32_t length = 0;
};

// What the header and chunk layout of a PNG say, without its pixels.
struct PngLayout {
  int width = 0;
  int height = 0;
  int bit_depth = 0;
  int colour_type = 0;
  int compression = 0;
  int filter = 0;
  int interlace = 0;
  std::vector<Extent> idat;  // the IDAT chunks' data, in file order

  // Data that a PDF image with PNG predictors (/Predictor 15, 3 colours, 8 bits) takes as it
  // is: the concatenated IDAT data is then exactly its /FlateDecode stream.
  bool is_plain_rgb8() const {
    return bit_depth == 8 && colour_type == 2 && compression == 0 && filter == 0 && interlace == 0;
  }
};

// The reason a PNG's structure is unusable, for the caller to put beside the file's name.
class MalformedPng : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::uint32_t big_endian(const unsigned char* bytes) {
  return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
         std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]);
}

// Walks the chunk headers of a PNG of `size` bytes from its signature to IEND, stepping over
// chunk data, so that a truncated file or one without pixel data fails before it is used.
// `read(offset, out, n)` fills `out` and gives false when fewer than n bytes are there.
// Chunk CRCs are not checked. Throws MalformedPng.
template <class Read>
PngLayout walk_png(Read&& read, std::uint64_t size) {
  PngLayout layout;
  std::uint64_t offset = PNG_SIGNATURE.size();
  std::uint64_t idat_bytes = 0;
  for (;;) {
    unsigned char header[8];
    if (!read(offset, header, sizeof header)) throw MalformedPng("PNGファイルが途中で切れています");
    const std::uint32_t length = big_endian(header);
    const std::string type(reinterpret_cast<const char*>(header + 4), 4);
    if (length > MAX_CHUNK_LENGTH) throw MalformedPng("PNGファイルが壊れています");
    const std::uint64_t data = offset + sizeof header;
    if (data + length + 4 > size) throw MalformedPng("PNGファイルが途中で切れています");
    if ((offset == PNG_SIGNATURE.size()) != (type == "IHDR")) {
      throw MalformedPng("PNGファイルが壊れています");
    }
    if (type == "IHDR") {
      unsigned char ihdr[13];
      if (length != sizeof ihdr || !read(data, ihdr, sizeof ihdr)) {
        throw MalformedPng("PNGファイルが壊れています");
      }
      const std::uint32_t width = big_endian(ihdr);
      const std::uint32_t height = big_endian(ihdr + 4);
      if (width == 0 || height == 0 || width > MAX_CHUNK_LENGTH || height > MAX_CHUNK_LENGTH) {
        throw MalformedPng("PNGファイルが壊れています");
      }
      layout.width = int(width);
      layout.height = int(height);
      layout.bit_depth = ihdr[8];
      layout.colour_type = ihdr[9];
      layout.compression = ihdr[10];
      layout.filter = ihdr[11];
      layout.interlace = ihdr[12];
    } else if (type == "IDAT") {
      layout.idat.push_back({data, length});
      idat_bytes += length;
    } else if (type == "IEND") {
      if (idat_bytes == 0) throw MalformedPng("PNGファイルに画像データがありません");
      return layout;
    }
    offset = data + length + 4;
  }
}

// One page: its size in pixels and where its compressed pixels come from.
struct Page {
  fs::path path;
  int width = 0;
  int height = 0;
  std::vector<Extent> idat;  // the file's own IDAT data, or empty when it is re-encoded
};

std::string cannot_open(const fs::path& path, const std::string& reason) {
  return "画像を開けません: " + path_to_utf8(path) + ": " + reason;
}

// Reads enough of an input to know that it is an image, its size and whether its data can be
// copied as it is. Throws FileSystemError. The file is closed again on return.
Page inspect_page(const fs::path& path) {
  {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 8> signature{};
    if (in.read(reinterpret_cast<char*>(signature.data()), signature.size()) &&
        signature == PNG_SIGNATURE) {
      in.seekg(0, std::ios::end);
      const auto size = std::uint64_t(in.tellg());
      auto read = [&in](std::uint64_t offset, unsigned char* out, std::size_t n) {
        in.seekg(std::streamoff(offset));
        return bool(in.read(reinterpret_cast<char*>(out), std::streamsize(n)));
      };
      try {
        PngLayout layout = walk_png(read, size);
        if (layout.is_plain_rgb8()) {
          return Page{path, layout.width, layout.height, std::move(layout.idat)};
        }
      } catch (const MalformedPng& error) {
        throw FileSystemError(cannot_open(path, error.what()));
      }
    }
  }
  // Everything else is libvips's to judge; the header is enough to know the page size.
  const vips::VImage image = open_image(path);
  return Page{path, image.width(), image.height(), {}};
}

// Moves the data of `extents` (ascending, within `bytes`, whose first byte is at `base` in
// the file) together at the start of `bytes`; gives their total length.
std::size_t join_extents(unsigned char* bytes, std::uint64_t base,
                         const std::vector<Extent>& extents) {
  std::size_t size = 0;
  for (const Extent& extent : extents) {
    std::memmove(bytes + size, bytes + (extent.offset - base), extent.length);
    size += extent.length;
  }
  return size;
}

// Reads a page's IDAT data from its file into `buffer`: one read of the span that holds the
// chunks. Gives the data's length.
std::size_t read_idat(const Page& page, std::vector<unsigned char>& buffer) {
  const Extent& first = page.idat.front();
  const Extent& last = page.idat.back();
  const std::size_t span = last.offset + last.length - first.offset;
  if (buffer.size() < span) buffer.resize(span);
  std::ifstream in(page.path, std::ios::binary);
  in.seekg(std::streamoff(first.offset));
  if (!in.read(reinterpret_cast<char*>(buffer.data()), std::streamsize(span))) {
    throw FileSystemError(cannot_open(page.path, "PNGファイルを読み込めません"));
  }
  return join_extents(buffer.data(), first.offset, page.idat);
}

// Decodes any other image, converts it to 8-bit RGB and compresses it as the project's PNG
// encoder does; gives that PNG's IDAT data in `buffer` and its length.
std::size_t reencode(const Page& page, std::vector<unsigned char>& buffer) {
  const vips::VImage image = to_rgb8(open_image(page.path));
  try {
    buffer = encode_png(image);  // decodes the file; a damaged body shows here
  } catch (const FileSystemError& error) {
    throw FileSystemError(cannot_open(page.path, error.what()));
  }
  auto read = [&buffer](std::uint64_t offset, unsigned char* to, std::size_t n) {
    if (offset + n > buffer.size()) return false;
    std::memcpy(to, buffer.data() + offset, n);
    return true;
  };
  return join_extents(buffer.data(), 0, walk_png(read, buffer.size()).idat);
}

// Writes the PDF's bytes and remembers where each object starts, for the cross-reference
// table.
class PdfFile {
 public:
  explicit PdfFile(const fs::path& path) : _path(path), _out(path, std::ios::binary) {
    if (!_out) fail();
  }

  void write(std::string_view text) { write(text.data(), text.size()); }
  void write(const void* data, std::size_t size) {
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
    _out.close();
    if (!_out) fail();
  }

 private:
  [[noreturn]] void fail() const {
    throw FileSystemError("PDFを書き込めません: " + path_to_utf8(_path));
  }

  fs::path _path;
  std::ofstream _out;
  std::uint64_t _position = 0;
  std::vector<std::uint64_t> _offsets;
};

// One page per image, 1 pixel = 1 point. Objects: 1 catalogue, 2 page tree, then per page
// its page, image and content stream. The pixel data of each page is read just before it is
// written, into one reused buffer, so memory does not grow with the number of pages.
void write_pdf(const std::vector<Page>& pages, const fs::path& file) {
  PdfFile pdf(file);
  // The binary comment marks the file as binary for transfer tools.
  pdf.write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  pdf.begin_object(1);
  pdf.write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  pdf.begin_object(2);
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(3 + 3 * i) + " 0 R ";
  pdf.write("<< /Type /Pages /Count " + std::to_string(pages.size()) + " /Kids [" + kids +
            "] >>\nendobj\n");

  std::vector<unsigned char> buffer;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const Page& page = pages[i];
    const std::size_t page_object = 3 + 3 * i;
    const std::string width = std::to_string(page.width);
    const std::string height = std::to_string(page.height);
    pdf.begin_object(page_object);
    pdf.write("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + width + " " + height +
              "] /Resources << /XObject << /Im0 " + std::to_string(page_object + 1) +
              " 0 R >> >> /Contents " + std::to_string(page_object + 2) + " 0 R >>\nendobj\n");

    const std::size_t length = page.idat.empty() ? reencode(page, buffer) : read_idat(page, buffer);
    pdf.begin_object(page_object + 1);
    pdf.write("<< /Type /XObject /Subtype /Image /Width " + width + " /Height " + height +
              " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /DecodeParms "
              "<< /Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns " +
              width + " >> /Length " + std::to_string(length) + " >>\nstream\n");
    pdf.write(buffer.data(), length);
    pdf.write("\nendstream\nendobj\n");

    const std::string content = "q " + width + " 0 0 " + height + " 0 0 cm /Im0 Do Q\n";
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
                                         const CancelSignal* cancel) {
  std::vector<fs::path> inputs;
  if (cover && !cover->empty()) inputs.push_back(*cover);
  inputs.insert(inputs.end(), files.begin(), files.end());

  // Every input is checked before anything exists on disk; its pixels are read only while
  // the PDF is written.
  std::vector<Page> pages;
  for (const fs::path& input : inputs) {
    if (is_cancelled(cancel)) return std::nullopt;
    pages.push_back(inspect_page(input));
  }
  if (pages.empty()) throw InvalidValueError("PDFにする画像がありません");

  ReplacementFile temp(destination, ".pdf");
  write_pdf(pages, temp.path());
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
