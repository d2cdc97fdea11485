#pragma once

#include <filesystem>

namespace folivex {

// The folder for config.csv and the default output folder: the program's own folder when it
// can be written to (a portable copy), else the user's application-data folder (an installed
// program). Says which in the log.
std::filesystem::path choose_base_dir(const std::filesystem::path& program_dir);

}  // namespace folivex
