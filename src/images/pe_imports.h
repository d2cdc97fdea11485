#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace folivex {

// The names of the DLLs a Windows executable or DLL imports (its import directory), in the
// order it lists them. Empty for bytes that are not such an image or are cut short: the names
// only make a failure's message more precise.
std::vector<std::string> imported_libraries(std::span<const std::uint8_t> image);

}  // namespace folivex
