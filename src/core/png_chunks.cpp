#include "core/png_chunks.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "core/crc32.h"

namespace folivex {
namespace {

constexpr std::array<std::uint8_t, 8> PNG_SIGNATURE{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint32_t MAX_CHUNK_LENGTH = 0x7fff'ffff;
constexpr std::size_t CHUNK_OVERHEAD = 12;  // length, type, CRC
constexpr std::size_t IHDR_LENGTH = 13;
// Each 258-byte match of deflate takes at least two bits.
constexpr std::uint64_t MAX_DEFLATE_EXPANSION = 1032;

const char* const CUT_OFF = "PNGファイルが途中で切れています";
const char* const DAMAGED = "PNGファイルが壊れています";

std::uint32_t big_endian(const std::uint8_t* bytes) {
  return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
         std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]);
}

PngHeader read_header(const std::uint8_t* data) {
  PngHeader header{.width = big_endian(data),
                   .height = big_endian(data + 4),
                   .bit_depth = data[8],
                   .colour_type = data[9],
                   .compression = data[10],
                   .filter = data[11],
                   .interlace = data[12]};
  if (header.width == 0 || header.height == 0 || header.width > MAX_CHUNK_LENGTH ||
      header.height > MAX_CHUNK_LENGTH) {
    throw MalformedPng(std::string(DAMAGED) + "（画像の大きさが不正です）");
  }
  return header;
}

std::string damaged(std::string_view detail) {
  return std::string(DAMAGED) + "（" + std::string(detail) + "）";
}

}  // namespace

int PngHeader::copied_channels() const {
  if (bit_depth != 8 || compression != 0 || filter != 0 || interlace != 0) return 0;
  if (colour_type == 0) return 1;
  if (colour_type == 2) return 3;
  return 0;
}

bool has_png_signature(std::span<const std::uint8_t> file) {
  return file.size() >= PNG_SIGNATURE.size() &&
         std::equal(PNG_SIGNATURE.begin(), PNG_SIGNATURE.end(), file.begin());
}

PngLayout walk_png(std::span<const std::uint8_t> file, ChunkCheck check) {
  if (!has_png_signature(file)) throw MalformedPng(DAMAGED);
  PngLayout layout;
  bool idat_ended = false;
  for (std::size_t offset = PNG_SIGNATURE.size();;) {
    if (file.size() - offset < CHUNK_OVERHEAD) throw MalformedPng(CUT_OFF);
    const std::uint32_t length = big_endian(&file[offset]);
    if (length > MAX_CHUNK_LENGTH) throw MalformedPng(DAMAGED);
    if (file.size() - offset - CHUNK_OVERHEAD < length) throw MalformedPng(CUT_OFF);
    const std::string_view type(reinterpret_cast<const char*>(&file[offset + 4]), 4);
    const std::size_t data = offset + 8;
    if (check == ChunkCheck::CRC &&
        crc32(file.subspan(offset + 4, length + 4)) != big_endian(&file[data + length])) {
      throw MalformedPng(damaged("チャンク " + std::string(type) + " のCRCが一致しません"));
    }
    if ((offset == PNG_SIGNATURE.size()) != (type == "IHDR")) throw MalformedPng(DAMAGED);
    if (type == "IHDR") {
      if (length != IHDR_LENGTH) throw MalformedPng(DAMAGED);
      layout.header = read_header(&file[data]);
    } else if (type == "IDAT") {
      if (idat_ended) throw MalformedPng(damaged("IDATチャンクが連続していません"));
      layout.idat.push_back({data, length});
      layout.idat_size += length;
    } else if (type == "IEND") {
      if (layout.idat_size == 0) throw MalformedPng("PNGファイルに画像データがありません");
      return layout;
    }
    if (type != "IDAT" && !layout.idat.empty()) idat_ended = true;
    offset = data + length + 4;
  }
}

void check_copied_data(std::span<const std::uint8_t> file, const PngLayout& layout) {
  // The first two bytes of the data may lie in different chunks.
  std::array<std::uint8_t, 2> zlib_header{};
  std::size_t found = 0;
  for (const ByteRange& range : layout.idat) {
    for (std::size_t i = 0; i < range.length && found < zlib_header.size(); ++i) {
      zlib_header[found++] = file[range.offset + i];
    }
  }
  const unsigned method = zlib_header[0] & 0x0f;
  const unsigned window = zlib_header[0] >> 4;
  const bool preset_dictionary = zlib_header[1] & 0x20;
  if (found < zlib_header.size() || method != 8 || window > 7 || preset_dictionary ||
      (zlib_header[0] << 8 | zlib_header[1]) % 31 != 0) {
    throw MalformedPng(damaged("圧縮データの先頭が不正です"));
  }
  const PngHeader& header = layout.header;
  // Each row is a filter byte and the pixels; 64 bits hold it for any width and height.
  const std::uint64_t raw =
      std::uint64_t(header.height) *
      (1 + std::uint64_t(header.width) * std::uint64_t(header.copied_channels()));
  if (raw / MAX_DEFLATE_EXPANSION > layout.idat_size) {
    throw MalformedPng(damaged(std::to_string(header.width) + "×" + std::to_string(header.height) +
                               "ピクセルには画像データが小さすぎます"));
  }
}

}  // namespace folivex
