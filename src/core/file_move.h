#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace folivex {

// What became of a move.
enum class MoveOutcome {
  MOVED,
  // The target is a file that cannot be replaced now: another program holds it open without
  // letting it be deleted (a PDF reader on Windows), or it is read-only.
  TARGET_HELD,
  // The target exists and the move was told never to replace.
  TARGET_EXISTS,
  // Another program has the file to move open for a moment (a virus scanner reading what was
  // just written): the same move may succeed a little later.
  IN_USE,
  FAILED,
};

enum class Overwrite { REPLACE, NEVER };

struct MoveResult {
  MoveOutcome outcome = MoveOutcome::MOVED;
  // The system's own text for why the move failed, as UTF-8; empty when it was moved.
  std::string reason;
};

// Moves the file `from` to `to` in one step with the platform's own call. On Windows that is
// MoveFileExW, whose errors keep their system text (std::filesystem::rename reduces them to
// a generic errno).
MoveResult move_file(const std::filesystem::path& from, const std::filesystem::path& to,
                     Overwrite overwrite);

// move_file, or a stand-in in tests.
using FileMove = std::function<MoveResult(const std::filesystem::path& from,
                                          const std::filesystem::path& to, Overwrite overwrite)>;

}  // namespace folivex
