#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace folivex {

// The classic cross-reference table of a PDF: where each object starts, as ten decimal digits.
class CrossReference {
 public:
  // The largest offset ten digits hold.
  static constexpr std::uint64_t LARGEST_OFFSET = 9'999'999'999;

  // The next object (number size() + 1) starts at `offset`. False, and nothing recorded, when
  // ten digits cannot hold it.
  bool add(std::uint64_t offset);
  std::size_t size() const { return _offsets.size(); }
  // "xref" through the trailer and "%%EOF", for a table that itself starts at `table_offset`,
  // a catalogue that is object `root` and the information dictionary `info`, if any.
  std::string table(std::uint64_t table_offset, std::size_t root,
                    std::optional<std::size_t> info = std::nullopt) const;

 private:
  std::vector<std::uint64_t> _offsets;
};

}  // namespace folivex
