#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/screenshot.h"

namespace folivex {

// Columns [left, left + width) of every row of a screenshot: one page of a shot.
struct ColumnRange {
  int left = 0;
  int width = 0;

  bool operator==(const ColumnRange&) const = default;
};

// The page's pixels as a standard non-interlaced PNG: 8-bit grey when every pixel has R = G =
// B (a third of the data to compress, and it decodes to the same RGB), else 8-bit RGB. The
// conversion from the screenshot's layout, the row filter and the copy happen in one pass.
// `screen_dpi` goes into its pHYs chunk, so that the page keeps its size on the screen.
std::vector<std::uint8_t> encode_page_png(const Screenshot& shot, ColumnRange columns,
                                          double screen_dpi);

// Writes that PNG to a temporary file beside `path` and renames it to `path`, so that a page
// file is whole or absent even when the process is killed while writing. What earlier, killed
// writes left in the folder is not looked for: listing it for every page costs time, and a
// leftover is no page file, also in a continued run's folder. Throws FileSystemError.
void save_page_png(const Screenshot& shot, ColumnRange columns, const std::filesystem::path& path,
                   double screen_dpi);

// The pixels per inch that a PNG's pHYs chunk gives, DEFAULT_SCREEN_DPI when it has none (or
// gives no unit). A whole number of pixels per inch comes back exactly as it was written.
// Throws FileSystemError naming the file when it cannot be read as a PNG.
double page_png_dpi(const std::filesystem::path& path);

// Whether the file is a whole PNG, every chunk there with its checksum, to its end: not one cut
// short or damaged after it was written. False also when it cannot be read.
bool whole_page_png(const std::filesystem::path& path);

// Whether the PNG file holds the pixels of `columns` of `shot` as save_page_png writes them,
// whatever density it gives. False when it cannot be read.
bool page_png_shows(const std::filesystem::path& path, const Screenshot& shot, ColumnRange columns);

}  // namespace folivex
