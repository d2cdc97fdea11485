#include "core/replacement_file.h"

#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "core/errors.h"
#include "core/os_error.h"
#include "core/paths.h"

namespace folivex {
namespace {

constexpr std::string_view TAG_ALPHABET = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t TAG_LENGTH = 10;

std::string random_tag() {
  std::string tag(TAG_LENGTH, ' ');
  for (char& c : tag) {
    c = TAG_ALPHABET[QRandomGenerator::global()->bounded(int(TAG_ALPHABET.size()))];
  }
  return tag;
}

using NativeName = std::basic_string_view<std::filesystem::path::value_type>;

bool is_tag_character(std::filesystem::path::value_type c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Whether `name` is exactly what this class names a temporary file: `lead` ("." + the
// target's name + "."), a tag, then `suffix`. Compared in the system's own form of names:
// a name that does not convert to UTF-8 (an unpaired surrogate on Windows, bytes that are
// no UTF-8 elsewhere) is simply another name.
bool is_temporary_name(NativeName name, NativeName lead, std::string_view suffix) {
  if (name.size() != lead.size() + TAG_LENGTH + suffix.size() || !name.starts_with(lead)) {
    return false;
  }
  const NativeName tag = name.substr(lead.size(), TAG_LENGTH);
  const NativeName end = name.substr(lead.size() + TAG_LENGTH);
  return std::all_of(tag.begin(), tag.end(), is_tag_character) &&
         std::equal(
             end.begin(), end.end(), suffix.begin(), suffix.end(),
             [](auto native, char ascii) { return native == static_cast<unsigned char>(ascii); });
}

// "." + the target's name + ".", the start of every temporary name for it.
std::filesystem::path temporary_lead(const std::filesystem::path& target) {
  std::filesystem::path lead(".");
  lead += target.filename();
  lead += ".";
  return lead;
}

// The most names tried beside a target that is held.
constexpr int MAX_NUMBERED_NAME = 999;

// Virus scanners, the search indexer and sync clients open a file that has just been written
// for a moment; a reader holds it for good. The pauses before trying a held target again, about
// 0.75 s in all, tell the two apart.
constexpr std::array<std::chrono::milliseconds, 4> HELD_TARGET_PAUSES{
    std::chrono::milliseconds(50), std::chrono::milliseconds(100), std::chrono::milliseconds(200),
    std::chrono::milliseconds(400)};

}  // namespace

std::filesystem::path numbered_name(const std::filesystem::path& target, int number) {
  std::filesystem::path name = target.stem();
  name += " (" + std::to_string(number) + ")";
  name += target.extension();
  return target.parent_path() / name;
}

void remove_stale_replacements(const std::filesystem::path& target, std::string_view suffix,
                               std::filesystem::file_time_type older_than) {
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const std::filesystem::path lead = temporary_lead(target);
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  // Best effort: a folder that cannot be listed is reported by the write that follows.
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::filesystem::directory_entry& entry = *entries;
    std::error_code ignored;
    if (!is_temporary_name(entry.path().filename().native(), lead.native(), suffix) ||
        !entry.is_regular_file(ignored) || entry.is_symlink(ignored)) {
      continue;
    }
    const std::filesystem::file_time_type written = entry.last_write_time(ignored);
    if (!ignored && written < older_than) std::filesystem::remove(entry.path(), ignored);
  }
}

ReplacementFile::ReplacementFile(std::filesystem::path target, std::string_view suffix,
                                 FileMove move, StaleReplacements stale)
    : _target(std::move(target)), _move(std::move(move)) {
  if (stale == StaleReplacements::REMOVE) {
    remove_stale_replacements(_target, suffix,
                              std::filesystem::file_time_type::clock::now() - STALE_AFTER);
  }
  const std::filesystem::path lead = temporary_lead(_target);
  std::string last_error;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path name = lead;
    name += random_tag() + std::string(suffix);
    const std::filesystem::path candidate = _target.parent_path() / name;
    QFile file(QString::fromStdString(path_to_utf8(candidate)));
    // NewOnly makes the creation exclusive: another program's file is never taken over.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      _path = candidate;
      return;
    }
    last_error = file.errorString().toStdString();
    if (file.error() != QFileDevice::OpenError || !QFile::exists(file.fileName())) break;
  }
  throw FileSystemError("一時ファイルを作成できません: " + path_to_utf8(_target.parent_path()) +
                        ": " + last_error);
}

ReplacementFile::~ReplacementFile() {
  if (_committed || _path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(_path, ignored);
}

MoveResult ReplacementFile::_move_waiting(const std::filesystem::path& to,
                                          Overwrite overwrite) const {
  MoveResult moved = _move(_path, to, overwrite);
  for (const std::chrono::milliseconds pause : HELD_TARGET_PAUSES) {
    if (moved.outcome != MoveOutcome::TARGET_HELD && moved.outcome != MoveOutcome::IN_USE) break;
    std::this_thread::sleep_for(pause);
    moved = _move(_path, to, overwrite);
  }
  return moved;
}

void ReplacementFile::commit() {
  const MoveResult moved = _move_waiting(_target, Overwrite::REPLACE);
  if (moved.outcome != MoveOutcome::MOVED) _publish_failed(_target, moved.reason);
  _committed = true;
}

void ReplacementFile::commit_as(std::filesystem::path target) {
  _target = std::move(target);
  commit();
}

std::filesystem::path ReplacementFile::commit_or_beside() {
  MoveResult moved = _move_waiting(_target, Overwrite::REPLACE);
  if (moved.outcome == MoveOutcome::MOVED) {
    _committed = true;
    return _target;
  }
  if (moved.outcome == MoveOutcome::FAILED) _publish_failed(_target, moved.reason);
  const std::string held = moved.reason;
  std::filesystem::path beside;
  // A numbered name that is taken, or held itself, is passed over: nothing but the target is
  // ever replaced.
  for (int number = 2; number <= MAX_NUMBERED_NAME; ++number) {
    beside = numbered_name(_target, number);
    moved = _move(_path, beside, Overwrite::NEVER);
    if (moved.outcome == MoveOutcome::IN_USE) moved = _move_waiting(beside, Overwrite::NEVER);
    if (moved.outcome == MoveOutcome::MOVED) {
      _committed = true;
      return beside;
    }
    if (moved.outcome == MoveOutcome::FAILED || moved.outcome == MoveOutcome::IN_USE) break;
  }
  std::string message = "ファイルを置き換えられません: " + path_to_utf8(_target) + ": " + held +
                        "; 別の名前でも保存できません: " + path_to_utf8(beside) + ": " +
                        moved.reason;
  // A file that another program keeps open is finished all the same: it stays, and the message
  // says where.
  if (moved.outcome == MoveOutcome::IN_USE) {
    _committed = true;
    message += "; 作成したファイルは " + path_to_utf8(_path) + " に残しています";
  }
  throw FileSystemError(message);
}

void ReplacementFile::_publish_failed(const std::filesystem::path& to,
                                      const std::string& reason) const {
  throw FileSystemError("ファイルを置き換えられません: " + path_to_utf8(to) + ": " + reason);
}

}  // namespace folivex
