#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace folivex {

// Paths travel as UTF-8 text; these keep non-ASCII names intact on every platform.
std::filesystem::path path_from_utf8(std::string_view utf8);
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace folivex
