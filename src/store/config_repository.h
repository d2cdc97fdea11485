#pragma once

#include <cstdint>
#include <filesystem>

#include "core/models.h"
#include "store/settings_repository.h"

namespace folivex {

// The settings file: one CSV record of the 13 Settings fields in UTF-8, ended by CR LF, and
// a 14th field "True" only when wait_for_change is on (anything else there reads as off).
// With text recognition on, the 14th field is "True" or "False" and a 15th names the language
// (an unknown one reads as off); with it off, the record is what readers of 13 or 14 fields
// know. Records of 8 to 12 fields from older files load too. Caches nothing: every load reads
// the file, every save replaces it whole.
class CsvSettingsRepository : public SettingsRepository {
 public:
  // Larger files are refused rather than read: a real one is a single line.
  static constexpr std::uintmax_t MAX_FILE_BYTES = 16 * 1024 * 1024;

  explicit CsvSettingsRepository(std::filesystem::path path) : _path(std::move(path)) {}

  const std::filesystem::path& path() const { return _path; }

  // `default_settings` itself when no file exists at the path, otherwise the record in the
  // file. Throws FileSystemError, TextDecodingError or InvalidValueError and nothing else;
  // touches nothing on disk.
  Settings load(const Settings& default_settings) const override;

  // Writes `settings` to a temporary file beside the path and moves it over the path in one
  // rename, creating missing folders first. Throws FileSystemError, or InvalidValueError
  // when a text is not valid UTF-8; then the earlier file is as it was and no temporary
  // file is left.
  void save(const Settings& settings) const override;

 private:
  std::filesystem::path _path;
};

}  // namespace folivex
