#include "pdf/page_png.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>

#include "core/errors.h"
#include "core/models.h"
#include "core/os_error.h"
#include "core/paths.h"
#include "core/replacement_file.h"
#include "images/image_library.h"
#include "pdf/crc32.h"
#include "pdf/png_chunks.h"
#include "pdf/zlib_stream.h"

namespace folivex {
namespace {

constexpr std::array<std::uint8_t, 8> PNG_SIGNATURE{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint8_t COLOUR_GREY = 0;
constexpr std::uint8_t COLOUR_RGB = 2;
// Up (each byte minus the one above it) suits rendered pages: flat backgrounds become runs of
// zeros and photos lose most of their gradient, at a fraction of the cost of choosing per row.
constexpr std::uint8_t FILTER_UP = 2;
// PNG allows chunks of up to 2^31 - 1 bytes; a page's data is split into parts of 1 GiB.
constexpr std::size_t MAX_IDAT = std::size_t(1) << 30;
constexpr double METRES_PER_INCH = 0.0254;
constexpr std::uint8_t UNIT_METRE = 1;

int bytes_per_pixel(PixelLayout layout) {
  return layout == PixelLayout::RGB ? 3 : 4;
}

const std::uint8_t* row_start(const Screenshot& shot, ColumnRange columns, int y) {
  const int bpp = bytes_per_pixel(shot.layout);
  return shot.pixels.data() + (std::size_t(y) * std::size_t(shot.width) + columns.left) * bpp;
}

// The pixel loops are instantiated per layout: with the pixel size known to the compiler they
// run several times faster.
template <PixelLayout LAYOUT>
struct Layout {
  static constexpr int BPP = LAYOUT == PixelLayout::RGB ? 3 : 4;
  static constexpr int R = LAYOUT == PixelLayout::RGB ? 0 : 2;
  static constexpr int B = 2 - R;
};

template <PixelLayout LAYOUT>
bool all_grey(const Screenshot& shot, ColumnRange columns) {
  using L = Layout<LAYOUT>;
  for (int y = 0; y < shot.height; ++y) {
    const std::uint8_t* p = row_start(shot, columns, y);
    bool grey = true;
    for (int x = 0; x < columns.width; ++x, p += L::BPP) grey &= p[0] == p[1] && p[1] == p[2];
    if (!grey) return false;
  }
  return true;
}

// One row in PNG channel order.
template <PixelLayout LAYOUT, int CHANNELS>
void convert_row(const std::uint8_t* in, int width, std::uint8_t* out) {
  using L = Layout<LAYOUT>;
  for (int x = 0; x < width; ++x, in += L::BPP, out += CHANNELS) {
    if constexpr (CHANNELS == 1) {
      out[0] = in[0];
    } else {
      out[0] = in[L::R];
      out[1] = in[1];
      out[2] = in[L::B];
    }
  }
}

// The filtered scanlines that the IDAT data compresses: per row its filter byte, then the row
// minus the row above (zeros above the first).
template <PixelLayout LAYOUT, int CHANNELS>
std::vector<std::uint8_t> scanlines(const Screenshot& shot, ColumnRange columns) {
  const std::size_t row_bytes = std::size_t(columns.width) * CHANNELS;
  std::vector<std::uint8_t> lines((row_bytes + 1) * std::size_t(shot.height));
  std::vector<std::uint8_t> above(row_bytes, 0);
  std::vector<std::uint8_t> row(row_bytes);
  std::uint8_t* out = lines.data();
  for (int y = 0; y < shot.height; ++y) {
    convert_row<LAYOUT, CHANNELS>(row_start(shot, columns, y), columns.width, row.data());
    *out++ = FILTER_UP;
    for (std::size_t i = 0; i < row_bytes; ++i) out[i] = std::uint8_t(row[i] - above[i]);
    out += row_bytes;
    row.swap(above);
  }
  return lines;
}

// The scanlines and the channels per pixel they hold: 1 when the page is all grey, else 3.
template <PixelLayout LAYOUT>
std::pair<std::vector<std::uint8_t>, int> page_scanlines(const Screenshot& shot,
                                                         ColumnRange columns) {
  if (all_grey<LAYOUT>(shot, columns)) return {scanlines<LAYOUT, 1>(shot, columns), 1};
  return {scanlines<LAYOUT, 3>(shot, columns), 3};
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.insert(out.end(), {std::uint8_t(value >> 24), std::uint8_t(value >> 16),
                         std::uint8_t(value >> 8), std::uint8_t(value)});
}

void put_chunk(std::vector<std::uint8_t>& out, const char (&type)[5],
               std::span<const std::uint8_t> data) {
  put_u32(out, std::uint32_t(data.size()));
  const std::size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_u32(out, crc32(std::span(out).subspan(type_at)));
}

// pHYs holds whole pixels per metre; a whole number of pixels per inch is found again from its
// rounding, so that a page comes back at exactly the size it was taken at.
std::uint32_t pixels_per_metre(double dpi) {
  return std::uint32_t(std::lround(dpi / METRES_PER_INCH));
}

double dots_per_inch(std::uint32_t per_metre) {
  const double dpi = per_metre * METRES_PER_INCH;
  const double whole = std::round(dpi);
  return pixels_per_metre(whole) == per_metre ? whole : dpi;
}

}  // namespace

std::vector<std::uint8_t> encode_page_png(const Screenshot& shot, ColumnRange columns,
                                          double screen_dpi) {
  const auto [lines, out_channels] = shot.layout == PixelLayout::RGB
                                         ? page_scanlines<PixelLayout::RGB>(shot, columns)
                                         : page_scanlines<PixelLayout::BGRX>(shot, columns);
  const std::vector<std::uint8_t> data = zlib_compress(lines);

  std::vector<std::uint8_t> png(PNG_SIGNATURE.begin(), PNG_SIGNATURE.end());
  png.reserve(data.size() + 64 + data.size() / MAX_IDAT * 12);
  std::vector<std::uint8_t> header;
  put_u32(header, std::uint32_t(columns.width));
  put_u32(header, std::uint32_t(shot.height));
  // bit depth, colour type, compression, filter method, no interlace
  header.insert(header.end(), {8, out_channels == 1 ? COLOUR_GREY : COLOUR_RGB, 0, 0, 0});
  put_chunk(png, "IHDR", header);
  std::vector<std::uint8_t> resolution;
  put_u32(resolution, pixels_per_metre(screen_dpi));
  put_u32(resolution, pixels_per_metre(screen_dpi));
  resolution.push_back(UNIT_METRE);
  put_chunk(png, "pHYs", resolution);
  for (std::size_t at = 0; at < data.size(); at += MAX_IDAT) {
    put_chunk(png, "IDAT", std::span(data).subspan(at, std::min(MAX_IDAT, data.size() - at)));
  }
  put_chunk(png, "IEND", {});
  return png;
}

void save_page_png(const Screenshot& shot, ColumnRange columns, const std::filesystem::path& path,
                   double screen_dpi) {
  const std::vector<std::uint8_t> png = encode_page_png(shot, columns, screen_dpi);
  const auto failed = [&path](const std::string& reason) {
    return FileSystemError("画像を保存できません: " + path_to_utf8(path) + ": " + reason);
  };
  std::optional<ReplacementFile> temporary;
  try {
    temporary.emplace(path, ".tmp", move_file, StaleReplacements::LEAVE);
  } catch (const FileSystemError& error) {
    throw failed(error.what());
  }
  errno = 0;
  // Truncated on purpose (see PdfFile): the page's data reaches the disk before its rename.
  std::ofstream out(temporary->path(), std::ios::binary | std::ios::trunc);
  if (out) {
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    out.close();
  }
  if (!out) {
    const int reason = errno;
    throw failed(reason ? os_error_message(std::error_code(reason, std::generic_category()))
                        : "書き込みに失敗しました");
  }
  try {
    temporary->commit();
  } catch (const FileSystemError& error) {
    throw failed(error.what());
  }
}

namespace {

std::optional<std::vector<std::uint8_t>> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) return std::nullopt;
  return bytes;
}

// The compressed pixels, which an encoder that is given the same pixels writes the same.
std::vector<std::uint8_t> idat_data(std::span<const std::uint8_t> png, const PngLayout& layout) {
  std::vector<std::uint8_t> data;
  for (const ByteRange& range : layout.idat) {
    const auto part = png.subspan(range.offset, range.length);
    data.insert(data.end(), part.begin(), part.end());
  }
  return data;
}

}  // namespace

double page_png_dpi(const std::filesystem::path& path) {
  const std::optional<std::vector<std::uint8_t>> bytes = file_bytes(path);
  if (!bytes) throw FileSystemError(cannot_open_image(path, "ファイルを読み込めません"));
  try {
    const PngLayout layout = walk_png(*bytes, ChunkCheck::LAYOUT);
    return layout.pixels_per_metre ? dots_per_inch(*layout.pixels_per_metre) : DEFAULT_SCREEN_DPI;
  } catch (const MalformedPng& error) {
    throw FileSystemError(cannot_open_image(path, error.what()));
  }
}

bool whole_page_png(const std::filesystem::path& path) {
  const std::optional<std::vector<std::uint8_t>> bytes = file_bytes(path);
  if (!bytes) return false;
  try {
    walk_png(*bytes, ChunkCheck::CRC);
    return true;
  } catch (const MalformedPng&) {
    return false;
  }
}

bool page_png_shows(const std::filesystem::path& path, const Screenshot& shot,
                    ColumnRange columns) {
  const std::optional<std::vector<std::uint8_t>> bytes = file_bytes(path);
  if (!bytes) return false;
  const std::vector<std::uint8_t> page = encode_page_png(shot, columns, DEFAULT_SCREEN_DPI);
  try {
    const PngLayout kept = walk_png(*bytes, ChunkCheck::LAYOUT);
    const PngLayout shown = walk_png(page, ChunkCheck::LAYOUT);
    return kept.header == shown.header && idat_data(*bytes, kept) == idat_data(page, shown);
  } catch (const MalformedPng&) {
    return false;
  }
}

}  // namespace folivex
