#include <string>

#include "recognition/language_data.h"

namespace folivex {

std::filesystem::path own_language_data_folder(const std::filesystem::path& program_folder) {
  return program_folder / "tessdata";
}

// Windows has no system copy: the zip brings all of it.
std::filesystem::path system_language_data_folder(const std::filesystem::path& program_folder) {
  return own_language_data_folder(program_folder);
}

std::string missing_language_data_advice(const std::string&) {
  return "インストールが不完全です。Folivex の zip をもう一度展開してください。";
}

std::filesystem::path recognition_worker_name() {
  return "folivex-ocr.exe";
}

}  // namespace folivex
