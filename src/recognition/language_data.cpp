#include "recognition/language_data.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <system_error>

#include "core/errors.h"
#include "core/paths.h"

namespace folivex {

bool is_recognition_language(const std::string& language) {
  return language == "jpn" || language == "jpn_vert" || language == "eng";
}

namespace {

bool holds(const std::filesystem::path& folder, const std::string& language) {
  std::error_code error;
  return is_recognition_language(language) &&
         std::filesystem::is_regular_file(folder / (language + ".traineddata"), error);
}

std::optional<std::filesystem::path> named_language_data_folder() {
  const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
  if (prefix.isEmpty()) return std::nullopt;
  return path_from_utf8(prefix.toUtf8().toStdString());
}

}  // namespace

std::filesystem::path language_data_folder(const std::filesystem::path& program_folder,
                                           const std::string& language) {
  const std::optional<std::filesystem::path> named = named_language_data_folder();
  const std::filesystem::path own = own_language_data_folder(program_folder);
  // TESSDATA_PREFIX is often set system-wide for another Tesseract: its folder serves the
  // languages it holds, and the program's own data the others. Where neither has a language,
  // the check's message names the variable's folder.
  if (named && holds(*named, language)) return *named;
  if (holds(own, language)) return own;
  return named ? *named : system_language_data_folder(program_folder);
}

void check_language_data(const std::filesystem::path& folder, const std::string& language) {
  if (!is_recognition_language(language)) {
    throw InvalidValueError("文字認識の言語が不正です: " + language);
  }
  const std::filesystem::path file = folder / (language + ".traineddata");
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) {
    const std::optional<std::filesystem::path> named = named_language_data_folder();
    const std::string variable =
        named && *named == folder
            ? "（環境変数 TESSDATA_PREFIX のフォルダ。Folivex のフォルダにもありません）"
            : "";
    throw FileSystemError("文字認識の言語データがありません: " + path_to_utf8(file) + variable +
                          "\n" + missing_language_data_advice(language));
  }
}

WorkerCommand recognition_worker_command(const std::filesystem::path& program_folder,
                                         const std::string& language) {
  const std::filesystem::path worker = program_folder / recognition_worker_name();
  std::error_code error;
  if (!std::filesystem::is_regular_file(worker, error)) {
    throw FileSystemError("文字認識プログラムがありません: " + path_to_utf8(worker) +
                          "\nインストールが不完全です。Folivex を入れ直してください。");
  }
  WorkerCommand command;
  command.program = worker;
  command.tessdata = language_data_folder(program_folder, language);
  return command;
}

}  // namespace folivex
