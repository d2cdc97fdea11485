#include <string>

#include "recognition/language_data.h"

namespace folivex {

std::filesystem::path own_language_data_folder(const std::filesystem::path& program_folder) {
  return (program_folder / ".." / "share" / "folivex" / "tessdata").lexically_normal();
}

std::filesystem::path system_language_data_folder(const std::filesystem::path&) {
  return "/usr/share/tesseract-ocr/5/tessdata";
}

std::string missing_language_data_advice(const std::string& language) {
  std::string package = "tesseract-ocr-" + language;
  for (char& c : package) {
    if (c == '_') c = '-';
  }
  return "パッケージ " + package + " をインストールしてください（例: sudo apt install " + package +
         "）。";
}

std::filesystem::path recognition_worker_name() {
  return "folivex-ocr";
}

}  // namespace folivex
