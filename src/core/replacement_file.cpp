#include "core/replacement_file.h"

#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <string>
#include <system_error>

#include "core/errors.h"
#include "core/paths.h"

namespace folivex {
namespace {

std::string random_tag() {
  static constexpr char ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string tag(10, ' ');
  for (char& c : tag) c = ALPHABET[QRandomGenerator::global()->bounded(36)];
  return tag;
}

}  // namespace

ReplacementFile::ReplacementFile(std::filesystem::path target, std::string_view suffix)
    : _target(std::move(target)) {
  const std::string stem = path_to_utf8(_target.filename());
  std::string last_error;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        _target.parent_path() /
        path_from_utf8("." + stem + "." + random_tag() + std::string(suffix));
    QFile file(QString::fromStdString(path_to_utf8(candidate)));
    // NewOnly makes the creation exclusive: another program's file is never taken over.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      _path = candidate;
      return;
    }
    last_error = file.errorString().toStdString();
    if (file.error() != QFileDevice::OpenError || !QFile::exists(file.fileName())) break;
  }
  throw FileSystemError("一時ファイルを作成できません: " + path_to_utf8(_target.parent_path()) +
                        ": " + last_error);
}

ReplacementFile::~ReplacementFile() {
  if (_committed || _path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(_path, ignored);
}

void ReplacementFile::commit() {
  std::error_code error;
  std::filesystem::rename(_path, _target, error);
  if (error) {
    throw FileSystemError("ファイルを置き換えられません: " + path_to_utf8(_target) + ": " +
                          error.message());
  }
  _committed = true;
}

}  // namespace folivex
