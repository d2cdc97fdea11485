#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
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

// The chunk layout of a PNG.
struct PngLayout {
  PngHeader header;
  std::vector<ByteRange> idat;  // the IDAT chunks' data, in file order
  std::size_t idat_size = 0;    // their total length
  // The first bytes of the IDAT data: the zlib stream's header.
  std::array<std::uint8_t, 2> zlib_header{};
  std::size_t zlib_header_size = 0;
  // The horizontal density of a pHYs chunk that gives it in pixels per metre.
  std::optional<std::uint32_t> pixels_per_metre;
};

// Where walk_png takes a PNG's bytes from, in file order.
class ChunkReader {
 public:
  virtual ~ChunkReader() = default;
  // Up to `at_most` (> 0) of the next bytes: at least one unless the input has ended. Valid
  // until the next call.
  virtual std::span<const std::uint8_t> next(std::size_t at_most) = 0;
  // Passes over the next `count` bytes; false when the input ends before.
  virtual bool skip(std::uint64_t count) = 0;
};

// A PNG held in memory.
class MemoryChunkReader : public ChunkReader {
 public:
  explicit MemoryChunkReader(std::span<const std::uint8_t> bytes) : _bytes(bytes) {}
  std::span<const std::uint8_t> next(std::size_t at_most) override;
  bool skip(std::uint64_t count) override;

 private:
  std::span<const std::uint8_t> _bytes;
};

bool has_png_signature(std::span<const std::uint8_t> file);

// What walk_png reads. CRC: every byte, each chunk's CRC compared with its bytes. LAYOUT: the
// chunk headers, IHDR (its CRC compared) and the zlib header; the rest is passed over, so a
// file is walked at the cost of a few small reads.
enum class ChunkCheck { CRC, LAYOUT };

// Receives the IDAT data as walk_png reads it, in file order.
using IdatSink = std::function<void(std::span<const std::uint8_t>)>;

// Walks the chunks from the signature to IEND: IHDR first, consecutive IDATs with data,
// nothing cut off. With ChunkCheck::CRC hands the IDAT data to `idat` as it passes. Throws
// MalformedPng.
PngLayout walk_png(ChunkReader& reader, ChunkCheck check, const IdatSink& idat = {});
PngLayout walk_png(std::span<const std::uint8_t> file, ChunkCheck check);

// What the walk cannot see but a page copied into a PDF needs, checked without decompressing:
// the zlib header, and enough compressed data for the pixels that the header claims (deflate
// expands at most 1032 times). For images with copied_channels() only. Throws MalformedPng.
void check_copied_data(const PngLayout& layout);

}  // namespace folivex
