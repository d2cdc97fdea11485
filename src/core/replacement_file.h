#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

namespace folivex {

// A new, uniquely named empty file in the folder of `target`, to be written and then moved
// over `target` in one rename. Unless committed it is removed when this object goes away,
// so no outcome leaves it behind.
class ReplacementFile {
 public:
  // A temporary file left this long unchanged belongs to no running write: writers write to it
  // without pause until they rename it. One that old was left by a killed process.
  static constexpr std::chrono::minutes STALE_AFTER{10};

  // First removes the stale temporary files of earlier writes to `target` (see
  // remove_stale_replacements), which a killed process leaves. `suffix` ends the temporary
  // name (".pdf", ".tmp"). Throws FileSystemError.
  ReplacementFile(std::filesystem::path target, std::string_view suffix);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  const std::filesystem::path& path() const { return _path; }
  // Replaces `target` atomically; throws FileSystemError and keeps `target` as it was.
  void commit();

 private:
  std::filesystem::path _target;
  std::filesystem::path _path;
  bool _committed = false;
};

// Removes the temporary files of earlier writes to `target` (the names ReplacementFile gives
// them, with this `suffix`) last written before `older_than`. Ignores what it cannot remove.
void remove_stale_replacements(const std::filesystem::path& target, std::string_view suffix,
                               std::filesystem::file_time_type older_than);

}  // namespace folivex
