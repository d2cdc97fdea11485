#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <system_error>

#include "core/file_move.h"
#include "core/os_error.h"

namespace folivex {
namespace {

MoveResult failure(int code, bool target_is_file) {
  // The errors of a file that is in use (some network file systems) or that belongs to
  // another user in a shared folder; the folder itself is writable, since the file to move
  // was created in it. A folder in the way is a failure.
  const bool held =
      target_is_file && (code == EBUSY || code == ETXTBSY || code == EACCES || code == EPERM);
  return {held ? MoveOutcome::TARGET_HELD : MoveOutcome::FAILED,
          os_error_message(std::error_code(code, std::generic_category()))};
}

}  // namespace

MoveResult move_file(const std::filesystem::path& from, const std::filesystem::path& to,
                     Overwrite overwrite) {
  int status = 0;
  if (overwrite == Overwrite::REPLACE) {
    status = ::rename(from.c_str(), to.c_str());
  } else {
    status = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (status != 0 && errno == EEXIST) return {MoveOutcome::TARGET_EXISTS, ""};
    // A file system without the flag: a check first, which another writer could race.
    if (status != 0 && errno == EINVAL) {
      std::error_code ignored;
      if (std::filesystem::exists(std::filesystem::symlink_status(to, ignored))) {
        return {MoveOutcome::TARGET_EXISTS, ""};
      }
      status = ::rename(from.c_str(), to.c_str());
    }
  }
  if (status == 0) return {};
  const int code = errno;
  std::error_code ignored;
  return failure(code,
                 std::filesystem::is_regular_file(std::filesystem::symlink_status(to, ignored)));
}

}  // namespace folivex
