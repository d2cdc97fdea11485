#include "pdf/png_chunks.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "pdf/crc32.h"

namespace folivex {
namespace {

constexpr std::array<std::uint8_t, 8> PNG_SIGNATURE{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint32_t MAX_CHUNK_LENGTH = 0x7fff'ffff;
constexpr std::size_t CHUNK_OVERHEAD = 12;  // length, type, CRC
constexpr std::size_t IHDR_LENGTH = 13;
constexpr std::size_t PHYS_LENGTH = 9;
constexpr std::uint8_t PHYS_UNIT_METRE = 1;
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

std::span<const std::uint8_t> MemoryChunkReader::next(std::size_t at_most) {
  const std::span<const std::uint8_t> piece = _bytes.first(std::min(at_most, _bytes.size()));
  _bytes = _bytes.subspan(piece.size());
  return piece;
}

bool MemoryChunkReader::skip(std::uint64_t count) {
  if (count > _bytes.size()) return false;
  _bytes = _bytes.subspan(std::size_t(count));
  return true;
}

namespace {

// Fills `out`; false when the input ends first.
bool read_exact(ChunkReader& reader, std::span<std::uint8_t> out) {
  for (std::size_t got = 0; got < out.size();) {
    const std::span<const std::uint8_t> piece = reader.next(out.size() - got);
    if (piece.empty()) return false;
    std::copy(piece.begin(), piece.end(), out.begin() + std::ptrdiff_t(got));
    got += piece.size();
  }
  return true;
}

// Walks one PNG's chunks, keeping what it has learnt so far.
class ChunkWalk {
 public:
  ChunkWalk(ChunkReader& reader, ChunkCheck check, const IdatSink& idat)
      : _reader(reader), _check(check), _idat(idat) {}

  PngLayout run() {
    std::array<std::uint8_t, PNG_SIGNATURE.size()> signature{};
    if (!read_exact(_reader, signature) || !has_png_signature(signature)) {
      throw MalformedPng(DAMAGED);
    }
    for (std::uint64_t offset = PNG_SIGNATURE.size();;) {
      std::array<std::uint8_t, 8> head{};
      if (!read_exact(_reader, head)) throw MalformedPng(CUT_OFF);
      const std::uint32_t length = big_endian(head.data());
      if (length > MAX_CHUNK_LENGTH) throw MalformedPng(DAMAGED);
      const std::string type(reinterpret_cast<const char*>(&head[4]), 4);
      check_order(type, offset == PNG_SIGNATURE.size(), length);
      if (type == "IDAT") _layout.idat.push_back({std::size_t(offset + 8), length});
      if (_check == ChunkCheck::CRC || type == "IHDR" || is_phys(type, length)) {
        read_data(type, length, crc32(std::span(head).subspan(4)));
      } else {
        pass_data(type, length);
      }
      if (type == "IEND") return _layout;
      offset += CHUNK_OVERHEAD + length;
    }
  }

 private:
  // What a chunk of `type` may be here, known from its header alone.
  void check_order(const std::string& type, bool first, std::uint32_t length) {
    if (first != (type == "IHDR")) throw MalformedPng(DAMAGED);
    if (type == "IHDR" && length != IHDR_LENGTH) throw MalformedPng(DAMAGED);
    if (type == "IDAT") {
      if (_idat_ended) throw MalformedPng(damaged("IDATチャンクが連続していません"));
      _layout.idat_size += length;
    } else if (!_layout.idat.empty()) {
      _idat_ended = true;
    }
    if (type == "IEND" && _layout.idat_size == 0) {
      throw MalformedPng("PNGファイルに画像データがありません");
    }
  }

  static bool is_phys(const std::string& type, std::uint32_t length) {
    return type == "pHYs" && length == PHYS_LENGTH;
  }

  // Reads the data and the CRC, compares it with `crc` continued over the data.
  void read_data(const std::string& type, std::uint32_t length, std::uint32_t crc) {
    std::array<std::uint8_t, IHDR_LENGTH> kept{};  // of IHDR or pHYs, whose lengths are checked
    const bool keep = type == "IHDR" || is_phys(type, length);
    for (std::uint32_t at = 0; at < length;) {
      const std::span<const std::uint8_t> piece = _reader.next(length - at);
      if (piece.empty()) throw MalformedPng(CUT_OFF);
      crc = crc32(piece, crc);
      if (keep) std::copy(piece.begin(), piece.end(), kept.begin() + at);
      if (type == "IDAT") take_idat(piece);
      at += std::uint32_t(piece.size());
    }
    std::array<std::uint8_t, 4> stored{};
    if (!read_exact(_reader, stored)) throw MalformedPng(CUT_OFF);
    if (crc != big_endian(stored.data())) {
      throw MalformedPng(damaged("チャンク " + type + " のCRCが一致しません"));
    }
    if (type == "IHDR") _layout.header = read_header(kept.data());
    if (keep && type == "pHYs" && kept[8] == PHYS_UNIT_METRE && big_endian(kept.data()) > 0) {
      _layout.pixels_per_metre = big_endian(kept.data());
    }
  }

  // Passes over the data and the CRC; of IDAT data reads what the zlib header still lacks.
  void pass_data(const std::string& type, std::uint32_t length) {
    std::uint32_t at = 0;
    if (type == "IDAT") {
      while (at < length && _layout.zlib_header_size < _layout.zlib_header.size()) {
        const std::span<const std::uint8_t> piece = _reader.next(std::min<std::size_t>(
            _layout.zlib_header.size() - _layout.zlib_header_size, length - at));
        if (piece.empty()) throw MalformedPng(CUT_OFF);
        take_idat(piece);
        at += std::uint32_t(piece.size());
      }
    }
    if (!_reader.skip(std::uint64_t(length - at) + 4)) throw MalformedPng(CUT_OFF);
  }

  void take_idat(std::span<const std::uint8_t> piece) {
    for (std::size_t i = 0;
         i < piece.size() && _layout.zlib_header_size < _layout.zlib_header.size(); ++i) {
      _layout.zlib_header[_layout.zlib_header_size++] = piece[i];
    }
    if (_idat) _idat(piece);
  }

  ChunkReader& _reader;
  ChunkCheck _check;
  const IdatSink& _idat;
  PngLayout _layout;
  bool _idat_ended = false;
};

}  // namespace

PngLayout walk_png(ChunkReader& reader, ChunkCheck check, const IdatSink& idat) {
  return ChunkWalk(reader, check, idat).run();
}

PngLayout walk_png(std::span<const std::uint8_t> file, ChunkCheck check) {
  MemoryChunkReader reader(file);
  return walk_png(reader, check);
}

void check_copied_data(const PngLayout& layout) {
  const auto& zlib_header = layout.zlib_header;
  const unsigned method = zlib_header[0] & 0x0f;
  const unsigned window = zlib_header[0] >> 4;
  const bool preset_dictionary = zlib_header[1] & 0x20;
  if (layout.zlib_header_size < zlib_header.size() || method != 8 || window > 7 ||
      preset_dictionary || (zlib_header[0] << 8 | zlib_header[1]) % 31 != 0) {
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
