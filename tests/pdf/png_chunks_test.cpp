#include "pdf/png_chunks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/crc32.h"

namespace folivex {
namespace {

std::string chunk(const std::string& type, const std::string& data) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += char(std::uint8_t(data.size() >> shift));
  const std::string covered = type + data;
  const std::uint32_t crc =
      crc32(std::span(reinterpret_cast<const std::uint8_t*>(covered.data()), covered.size()));
  bytes += covered;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += char(std::uint8_t(crc >> shift));
  return bytes;
}

// Hands out the bytes one at a time: every header, CRC and zlib header is split.
class OneByteReader : public ChunkReader {
 public:
  explicit OneByteReader(std::span<const std::uint8_t> bytes) : _memory(bytes) {}
  std::span<const std::uint8_t> next(std::size_t) override { return _memory.next(1); }
  bool skip(std::uint64_t count) override { return _memory.skip(count); }

 private:
  MemoryChunkReader _memory;
};

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A 2×1 grey image, its compressed data ("\x78\x01" and a stored block) in three IDAT chunks
// after an ancillary chunk.
const std::string IDAT_DATA("\x78\x01\x01\x06\x00\xf9\xff\x00\x10\x20\x00\x30\x40", 13);
const std::string PNG =
    std::string("\x89PNG\r\n\x1a\n", 8) +
    chunk("IHDR", std::string("\0\0\0\2\0\0\0\1\x08\0\0\0\0", 13)) +
    chunk("tEXt", std::string("Comment\0x", 9)) + chunk("IDAT", IDAT_DATA.substr(0, 1)) +
    chunk("IDAT", IDAT_DATA.substr(1, 5)) + chunk("IDAT", IDAT_DATA.substr(6)) + chunk("IEND", "");

TEST(WalkPng, GivesTheSameLayoutAndDataInPiecesOfAnySize) {
  const PngLayout whole = walk_png(bytes_of(PNG), ChunkCheck::CRC);
  EXPECT_EQ(whole.header, (PngHeader{2, 1, 8, 0, 0, 0, 0}));
  EXPECT_EQ(whole.idat_size, IDAT_DATA.size());
  EXPECT_EQ(whole.zlib_header_size, 2u);
  EXPECT_EQ(whole.zlib_header, (std::array<std::uint8_t, 2>{0x78, 0x01}));
  EXPECT_NO_THROW(check_copied_data(whole));

  for (const ChunkCheck check : {ChunkCheck::CRC, ChunkCheck::LAYOUT}) {
    SCOPED_TRACE(check == ChunkCheck::CRC ? "CRC" : "LAYOUT");
    OneByteReader reader(bytes_of(PNG));
    std::string passed;
    const PngLayout layout = walk_png(reader, check, [&](std::span<const std::uint8_t> piece) {
      passed.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    });
    EXPECT_EQ(layout.header, whole.header);
    EXPECT_EQ(layout.idat_size, whole.idat_size);
    EXPECT_EQ(layout.zlib_header, whole.zlib_header);
    EXPECT_EQ(layout.zlib_header_size, 2u);
    // Only a walk that reads the data hands it on.
    EXPECT_EQ(passed, check == ChunkCheck::CRC ? IDAT_DATA : IDAT_DATA.substr(0, 2));
  }
}

TEST(WalkPng, ALayoutWalkComparesOnlyTheHeadersCrc) {
  std::string damaged_data = PNG;
  damaged_data[PNG.find("IDAT") + 4] ^= 0x01;
  EXPECT_NO_THROW(walk_png(bytes_of(damaged_data), ChunkCheck::LAYOUT));
  EXPECT_THROW(walk_png(bytes_of(damaged_data), ChunkCheck::CRC), MalformedPng);

  std::string damaged_header = PNG;
  damaged_header[PNG.find("IHDR") + 4] ^= 0x01;
  EXPECT_THROW(walk_png(bytes_of(damaged_header), ChunkCheck::LAYOUT), MalformedPng);
}

}  // namespace
}  // namespace folivex
