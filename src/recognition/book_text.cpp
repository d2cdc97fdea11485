#include "recognition/book_text.h"

#include <QFile>
#include <QString>

#include <system_error>

#include "core/errors.h"
#include "core/os_error.h"
#include "core/paths.h"

namespace folivex {

std::string book_text(const std::vector<std::optional<PageText>>& pages) {
  std::string text;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) text += '\f';
    if (!pages[i]) continue;
    const std::string page = page_text(*pages[i]);
    if (!page.empty()) text += page + '\n';
  }
  return text;
}

std::filesystem::path book_text_path(const std::filesystem::path& document) {
  return std::filesystem::path(document).replace_extension(".txt");
}

BookTextFile::BookTextFile(const std::filesystem::path& document,
                           const std::optional<std::vector<std::optional<PageText>>>& pages) {
  if (!pages) return;
  const std::filesystem::path destination = book_text_path(document);
  try {
    _file.emplace(destination, ".tmp");
  } catch (const FileSystemError& error) {
    _failure =
        "テキストファイルを書き込めません: " + path_to_utf8(destination) + ": " + error.what();
    return;
  }
  const std::string bytes = book_text(*pages);
  QFile file(QString::fromStdString(path_to_utf8(_file->path())));
  const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                       file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()) &&
                       file.flush();
  file.close();
  if (!written || file.error() != QFileDevice::NoError) {
    _failure = "テキストファイルを書き込めません: " + path_to_utf8(destination) + ": " +
               file.errorString().toStdString();
    _file.reset();
  }
}

std::optional<std::string> BookTextFile::publish(const std::filesystem::path& published) {
  const std::filesystem::path destination = book_text_path(published);
  if (_file) {
    try {
      _file->commit_as(destination);
    } catch (const FileSystemError& error) {
      return error.what();
    }
    return std::nullopt;
  }
  // An earlier document's text must not pass for this one's.
  std::error_code error;
  std::filesystem::remove(destination, error);
  if (error) {
    const std::string removal =
        "以前のテキストファイルを削除できません: " + path_to_utf8(destination) + ": " +
        os_error_message(error);
    return _failure ? *_failure + "; " + removal : removal;
  }
  return _failure;
}

}  // namespace folivex
