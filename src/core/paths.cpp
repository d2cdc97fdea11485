#include "core/paths.h"

#include <system_error>

#include "core/errors.h"
#include "core/os_error.h"

namespace folivex {

std::filesystem::path path_from_utf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

void create_folder(const std::filesystem::path& folder, std::string_view lead) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder)) {
    throw FileSystemError(std::string(lead) + ": " + path_to_utf8(folder) +
                          (error ? ": " + os_error_message(error) : ""));
  }
}

}  // namespace folivex
