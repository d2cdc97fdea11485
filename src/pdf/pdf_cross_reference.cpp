#include "pdf/pdf_cross_reference.h"

#include <cstdio>

namespace folivex {

bool CrossReference::add(std::uint64_t offset) {
  if (offset > LARGEST_OFFSET) return false;
  _offsets.push_back(offset);
  return true;
}

std::string CrossReference::table(std::uint64_t table_offset, std::size_t root,
                                  std::optional<std::size_t> info) const {
  const std::string count = std::to_string(_offsets.size() + 1);
  std::string table = "xref\n0 " + count + "\n0000000000 65535 f\r\n";
  char entry[24];
  for (const std::uint64_t offset : _offsets) {
    std::snprintf(entry, sizeof entry, "%010llu 00000 n\r\n",
                  static_cast<unsigned long long>(offset));
    table += entry;
  }
  const std::string info_entry = info ? " /Info " + std::to_string(*info) + " 0 R" : "";
  return table + "trailer\n<< /Size " + count + " /Root " + std::to_string(root) + " 0 R" +
         info_entry + " >>\nstartxref\n" + std::to_string(table_offset) + "\n%%EOF\n";
}

}  // namespace folivex
