#include "core/replacement_file.h"

#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <string>
#include <string_view>
#include <system_error>

#include "core/errors.h"
#include "core/os_error.h"
#include "core/paths.h"

namespace folivex {
namespace {

constexpr std::string_view TAG_ALPHABET = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t TAG_LENGTH = 10;

std::string random_tag() {
  std::string tag(TAG_LENGTH, ' ');
  for (char& c : tag) {
    c = TAG_ALPHABET[QRandomGenerator::global()->bounded(int(TAG_ALPHABET.size()))];
  }
  return tag;
}

// Whether `name` is exactly what this class names a temporary file for `stem` and `suffix`:
// "." + stem + "." + a tag + suffix.
bool is_temporary_name(std::string_view name, std::string_view stem, std::string_view suffix) {
  const std::size_t length = 1 + stem.size() + 1 + TAG_LENGTH + suffix.size();
  if (name.size() != length || name[0] != '.' || name.substr(1, stem.size()) != stem ||
      name[1 + stem.size()] != '.' || !name.ends_with(suffix)) {
    return false;
  }
  const std::string_view tag = name.substr(2 + stem.size(), TAG_LENGTH);
  return tag.find_first_not_of(TAG_ALPHABET) == std::string_view::npos;
}

}  // namespace

void remove_stale_replacements(const std::filesystem::path& target, std::string_view suffix,
                               std::filesystem::file_time_type older_than) {
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const std::string stem = path_to_utf8(target.filename());
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  // Best effort: a folder that cannot be listed is reported by the write that follows.
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::filesystem::directory_entry& entry = *entries;
    std::error_code ignored;
    if (!is_temporary_name(path_to_utf8(entry.path().filename()), stem, suffix) ||
        !entry.is_regular_file(ignored) || entry.is_symlink(ignored)) {
      continue;
    }
    const std::filesystem::file_time_type written = entry.last_write_time(ignored);
    if (!ignored && written < older_than) std::filesystem::remove(entry.path(), ignored);
  }
}

ReplacementFile::ReplacementFile(std::filesystem::path target, std::string_view suffix)
    : _target(std::move(target)) {
  remove_stale_replacements(_target, suffix,
                            std::filesystem::file_time_type::clock::now() - STALE_AFTER);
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
                          os_error_message(error));
  }
  _committed = true;
}

}  // namespace folivex
