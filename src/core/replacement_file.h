#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include "core/file_move.h"

namespace folivex {

// Whether a new replacement first removes what earlier, killed writes to its target left.
enum class StaleReplacements { REMOVE, LEAVE };

// A new, uniquely named empty file in the folder of `target`, to be written and then moved
// over `target` in one rename. Unless committed it is removed when this object goes away,
// so no outcome leaves it behind.
class ReplacementFile {
 public:
  // A temporary file left this long unchanged belongs to no running write: writers write to it
  // without pause until they rename it. One that old was left by a killed process.
  static constexpr std::chrono::minutes STALE_AFTER{10};

  // First removes the stale temporary files of earlier writes to `target` (see
  // remove_stale_replacements), which a killed process leaves, unless `stale` says LEAVE: a
  // folder that no earlier write used has none, and listing it for every file of many costs
  // time that grows with the folder. `suffix` ends the temporary name (".pdf", ".tmp"). `move`
  // publishes it. Throws FileSystemError.
  ReplacementFile(std::filesystem::path target, std::string_view suffix, FileMove move = move_file,
                  StaleReplacements stale = StaleReplacements::REMOVE);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  const std::filesystem::path& path() const { return _path; }
  // Replaces `target` atomically; throws FileSystemError and keeps `target` as it was. A target
  // that another program holds is tried again for a moment before that counts as held.
  void commit();
  // As commit, to `target` instead, which must be in the same folder.
  void commit_as(std::filesystem::path target);
  // As commit, but when `target` is held (MoveOutcome::TARGET_HELD), or this file stays in use,
  // publishes under the first free name of "stem (2).ext", "stem (3).ext", ... beside it, so
  // that the finished file is kept. Gives the path published; throws FileSystemError when no
  // name could be used, keeping this file at path() when it stayed in use.
  std::filesystem::path commit_or_beside();

 private:
  // Moves this file to `to`, trying again for a moment while the target is held or the file
  // is in use.
  MoveResult _move_waiting(const std::filesystem::path& to, Overwrite overwrite) const;
  [[noreturn]] void _publish_failed(const std::filesystem::path& to,
                                    const std::string& reason) const;

  std::filesystem::path _target;
  FileMove _move;
  std::filesystem::path _path;
  bool _committed = false;
};

// `target` with " (number)" before its extension: "cap_output (2).pdf".
std::filesystem::path numbered_name(const std::filesystem::path& target, int number);

// Removes the temporary files of earlier writes to `target` (the names ReplacementFile gives
// them, with this `suffix`) last written before `older_than`. Ignores what it cannot remove; names
// are compared as the system gives them, so a name that is no valid Unicode is merely not one of
// them.
void remove_stale_replacements(const std::filesystem::path& target, std::string_view suffix,
                               std::filesystem::file_time_type older_than);

}  // namespace folivex
