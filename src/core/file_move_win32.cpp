#include <windows.h>

#include <system_error>

#include "core/file_move.h"
#include "core/os_error.h"

namespace folivex {

MoveResult move_file(const std::filesystem::path& from, const std::filesystem::path& to,
                     Overwrite overwrite) {
  const DWORD flags = overwrite == Overwrite::REPLACE ? MOVEFILE_REPLACE_EXISTING : 0;
  if (MoveFileExW(from.c_str(), to.c_str(), flags) != 0) return {};
  const DWORD code = GetLastError();
  const std::string reason =
      os_error_message(std::error_code(static_cast<int>(code), std::system_category()));
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
    return {MoveOutcome::TARGET_EXISTS, reason};
  }
  // A reader that opened the target without FILE_SHARE_DELETE gives a sharing violation or
  // access denied (Wine gives the latter for any open target), as does a read-only target.
  // A sharing violation without such a target is about the file to move, which a scanner
  // opens right after it was written. Access denied about the file to move, or a folder in the
  // way, is a real failure.
  const DWORD target = GetFileAttributesW(to.c_str());
  const bool target_is_file =
      target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_DIRECTORY) == 0;
  const bool sharing = code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
  if (target_is_file && (sharing || code == ERROR_ACCESS_DENIED)) {
    return {MoveOutcome::TARGET_HELD, reason};
  }
  return {sharing ? MoveOutcome::IN_USE : MoveOutcome::FAILED, reason};
}

}  // namespace folivex
