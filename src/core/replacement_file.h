#pragma once

#include <filesystem>
#include <string_view>

namespace folivex {

// A new, uniquely named empty file in the folder of `target`, to be written and then moved
// over `target` in one rename. Unless committed it is removed when this object goes away,
// so no outcome leaves it behind.
class ReplacementFile {
 public:
  // `suffix` ends the temporary name (".pdf", ".tmp"). Throws FileSystemError.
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

}  // namespace folivex
