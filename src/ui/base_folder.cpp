#include "ui/base_folder.h"

#include <QStandardPaths>
#include <QString>
#include <QTemporaryFile>
#include <system_error>

#include "core/paths.h"
#include "ui/failure_log.h"

namespace folivex {

namespace {

// Whether a file can be made there, tried rather than read from the folder's attributes: on
// Windows those say nothing of access rights, and a folder under Program Files looks writable.
bool can_write_in(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return false;
  QTemporaryFile probe(QString::fromStdString(path_to_utf8(folder / ".folivex-write-XXXXXX")));
  return probe.open();
}

}  // namespace

std::filesystem::path choose_base_dir(const std::filesystem::path& program_dir) {
  // Qt gives "/" also on Windows, where the user should see the native backslash.
  const std::filesystem::path program = std::filesystem::path(program_dir).make_preferred();
  // The usual case says nothing: standard error carries warnings and worse only.
  if (can_write_in(program)) return program;
  const std::filesystem::path data =
      path_from_utf8(
          QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString())
          .make_preferred();
  log_warning("the program's folder " + path_to_utf8(program) +
              " is not writable; settings and PDFs in " + path_to_utf8(data));
  return data;
}

}  // namespace folivex
