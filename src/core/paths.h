#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace folivex {

// Paths travel as UTF-8 text; these keep non-ASCII names intact on every platform.
std::filesystem::path path_from_utf8(std::string_view utf8);
std::string path_to_utf8(const std::filesystem::path& path);

// Makes `folder` and its parents, unless it is a folder already. Throws FileSystemError
// "<lead>: <folder>: <the system's reason>".
void create_folder(const std::filesystem::path& folder, std::string_view lead);

}  // namespace folivex
