#include "recognition/book_text.h"

#include <QFile>
#include <QString>

#include "core/errors.h"
#include "core/paths.h"
#include "core/replacement_file.h"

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

void publish_book_text(const std::filesystem::path& destination,
                       const std::vector<std::optional<PageText>>& pages) {
  ReplacementFile temporary(destination, ".tmp");
  const std::string bytes = book_text(pages);
  QFile file(QString::fromStdString(path_to_utf8(temporary.path())));
  const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                       file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()) &&
                       file.flush();
  file.close();
  if (!written || file.error() != QFileDevice::NoError) {
    throw FileSystemError("テキストファイルを書き込めません: " + path_to_utf8(destination) + ": " +
                          file.errorString().toStdString());
  }
  temporary.commit();
}

}  // namespace folivex
