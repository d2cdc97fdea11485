#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace folivex {

// The reason a PNG's bytes are unusable, for the caller to put beside the file's name.
class MalformedPng : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a PNG's IHDR chunk says.
struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bit_depth = 0;
  std::uint8_t colour_type = 0;
  std::uint8_t compression = 0;
  std::uint8_t filter = 0;
  std::uint8_t interlace = 0;

  // The channels of an 8-bit grey (1) or RGB (3) non-interlaced image, 0 for any other kind.
  // The IDAT data of those is, as it stands, the /FlateDecode stream of a PDF image with PNG
  // predictors.
  int copied_channels() const;

  bool operator==(const PngHeader&) const = default;
};

// Bytes [offset, offset + length) of a file.
struct ByteRange {
  std::size_t offset = 0;
  std::size_t length = 0;
};

// The chunk layout of a PNG held in memory.
struct PngLayout {
  PngHeader header;
  std::vector<ByteRange> idat;  // the IDAT chunks' data, in file order
  std::size_t idat_size = 0;    // their total length
};

bool has_png_signature(std::span<const std::uint8_t> file);

// Whether walk_png compares each chunk's CRC with its bytes. A file already walked with CRCs
// can be walked again without them, at a fraction of the cost.
enum class ChunkCheck { CRC, LAYOUT };

// Walks the chunks from the signature to IEND: IHDR first, consecutive IDATs with data,
// nothing cut off. Throws MalformedPng.
PngLayout walk_png(std::span<const std::uint8_t> file, ChunkCheck check);

// What the walk cannot see but a page copied into a PDF needs, checked without decompressing:
// the zlib header, and enough compressed data for the pixels that the header claims (deflate
// expands at most 1032 times). For images with copied_channels() only. Throws MalformedPng.
void check_copied_data(std::span<const std::uint8_t> file, const PngLayout& layout);

}  // namespace folivex
