#include "images/pe_imports.h"

#include <cstddef>
#include <optional>

namespace folivex {
namespace {

constexpr std::size_t IMPORT_DIRECTORY = 1;
constexpr std::size_t SECTION_HEADER_SIZE = 40;
constexpr std::size_t IMPORT_DESCRIPTOR_SIZE = 20;
constexpr std::size_t MAX_NAME = 260;

// Little-endian fields read with every offset checked against the image's end.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : _bytes(bytes) {}

  std::optional<std::uint32_t> u32(std::size_t at) const { return read(at, 4); }
  std::optional<std::uint32_t> u16(std::size_t at) const { return read(at, 2); }

  std::optional<std::string> name(std::size_t at) const {
    std::string text;
    for (std::size_t i = at; i < _bytes.size() && text.size() <= MAX_NAME; ++i) {
      if (_bytes[i] == 0) return text;
      text.push_back(static_cast<char>(_bytes[i]));
    }
    return std::nullopt;
  }

 private:
  std::optional<std::uint32_t> read(std::size_t at, std::size_t size) const {
    if (at > _bytes.size() || _bytes.size() - at < size) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = (value << 8) | _bytes[at + i];
    return value;
  }

  std::span<const std::uint8_t> _bytes;
};

struct Section {
  std::uint32_t address;
  std::uint32_t size;
  std::uint32_t file_offset;
};

std::optional<std::size_t> file_offset(const std::vector<Section>& sections, std::uint32_t rva) {
  for (const Section& s : sections) {
    if (rva >= s.address && rva - s.address < s.size) {
      return std::size_t{s.file_offset} + (rva - s.address);
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> imported_libraries(std::span<const std::uint8_t> image) {
  const Reader in(image);
  if (in.u16(0) != 0x5A4D) return {};  // "MZ"
  const auto pe = in.u32(0x3C);
  if (!pe || in.u32(*pe) != 0x00004550) return {};  // "PE\0\0"
  const std::size_t file_header = std::size_t{*pe} + 4;
  const auto section_count = in.u16(file_header + 2);
  const auto optional_size = in.u16(file_header + 16);
  const std::size_t optional_header = file_header + 20;
  const auto magic = in.u16(optional_header);
  if (!section_count || !optional_size || !magic) return {};
  // The data directories follow the fields of PE32 (0x10B) or of PE32+ (0x20B).
  std::size_t directories = 0;
  if (*magic == 0x10B) {
    directories = optional_header + 96;
  } else if (*magic == 0x20B) {
    directories = optional_header + 112;
  } else {
    return {};
  }
  const auto directory_count = in.u32(directories - 4);
  if (!directory_count || *directory_count <= IMPORT_DIRECTORY) return {};
  const auto imports_rva = in.u32(directories + IMPORT_DIRECTORY * 8);
  if (!imports_rva || *imports_rva == 0) return {};

  std::vector<Section> sections;
  const std::size_t section_table = optional_header + *optional_size;
  for (std::size_t i = 0; i < *section_count; ++i) {
    const std::size_t at = section_table + i * SECTION_HEADER_SIZE;
    const auto virtual_size = in.u32(at + 8);
    const auto address = in.u32(at + 12);
    const auto raw_size = in.u32(at + 16);
    const auto raw_offset = in.u32(at + 20);
    if (!virtual_size || !address || !raw_size || !raw_offset) return {};
    // Only the part of a section that the file holds can be read from it; a virtual size of 0
    // means the raw size.
    const std::uint32_t readable =
        *virtual_size == 0 || *raw_size < *virtual_size ? *raw_size : *virtual_size;
    sections.push_back({*address, readable, *raw_offset});
  }

  std::vector<std::string> names;
  auto descriptor = file_offset(sections, *imports_rva);
  for (; descriptor; *descriptor += IMPORT_DESCRIPTOR_SIZE) {
    const auto name_rva = in.u32(*descriptor + 12);
    if (!name_rva) return {};
    if (*name_rva == 0) break;  // the all-zero descriptor that ends the list
    const auto at = file_offset(sections, *name_rva);
    const auto name = at ? in.name(*at) : std::nullopt;
    if (!name) return {};
    names.push_back(*name);
  }
  return names;
}

}  // namespace folivex
