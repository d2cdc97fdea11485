#include "ui/base_folder.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#include "core/paths.h"
#include "ui/failure_log.h"

namespace folivex {

std::filesystem::path choose_base_dir(const std::filesystem::path& program_dir) {
  const QFileInfo info(QString::fromStdString(path_to_utf8(program_dir)));
  if (info.isDir() && info.isWritable()) {
    log_info("settings and PDFs beside the program: " + path_to_utf8(program_dir));
    return program_dir;
  }
  const std::filesystem::path data = path_from_utf8(
      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString());
  log_warning("the program's folder " + path_to_utf8(program_dir) +
              " is not writable; settings and PDFs in " + path_to_utf8(data));
  return data;
}

}  // namespace folivex
