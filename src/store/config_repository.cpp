#include "store/config_repository.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <array>
#include <climits>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/errors.h"
#include "core/number_parser.h"
#include "core/os_error.h"
#include "core/paths.h"
#include "core/replacement_file.h"
#include "core/utf8.h"
#include "store/csv_record.h"

namespace folivex {
namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr std::size_t MIN_FIELDS = 8;
// Named in the message for a text that cannot be written.
constexpr std::array<const char*, 13> FIELD_NAMES = {
    "save_dir",         "key",        "count",  "interval",     "split",       "split_order",
    "cover_enabled",    "cover_path", "coords", "input_method", "click_point", "window_title",
    "window_executable"};
constexpr const char* TRUE_TEXT = "True";
constexpr const char* FALSE_TEXT = "False";

bool is_language(std::string_view text) {
  return std::find(RECOGNITION_LANGUAGES.begin(), RECOGNITION_LANGUAGES.end(), text) !=
         RECOGNITION_LANGUAGES.end();
}

QString to_qstring(const std::filesystem::path& path) {
  return QString::fromStdString(path_to_utf8(path));
}

FileSystemError file_error(const std::filesystem::path& path, const std::string& reason) {
  return FileSystemError(path_to_utf8(path) + ": " + reason);
}

// Reads in chunks: asking Qt for the largest allowed size at once allocates all of it.
std::string read_file(const std::filesystem::path& path) {
  QFile file(to_qstring(path));
  if (!file.open(QIODevice::ReadOnly)) throw file_error(path, file.errorString().toStdString());
  std::string bytes;
  std::array<char, 64 * 1024> chunk;
  while (const qint64 count = file.read(chunk.data(), qint64(chunk.size()))) {
    if (count < 0) throw file_error(path, file.errorString().toStdString());
    if (bytes.size() + std::size_t(count) > CsvSettingsRepository::MAX_FILE_BYTES) {
      throw file_error(path, "設定ファイルが大きすぎます (16 MiB を超えています)");
    }
    bytes.append(chunk.data(), std::size_t(count));
  }
  return bytes;
}

int parse_coordinate(std::string_view piece) {
  const std::int64_t value = parse_integer(piece);
  if (value < INT_MIN || value > INT_MAX) {
    throw InvalidValueError("座標の値が範囲外です: \"" + std::string(piece) + "\"");
  }
  return int(value);
}

// Every comma-separated piece as an integer; all are parsed before the caller counts them,
// so a bad piece is reported before a wrong number of pieces.
std::vector<int> parse_coordinates(std::string_view field) {
  std::vector<int> values;
  for (std::size_t start = 0;;) {
    const std::size_t comma = field.find(',', start);
    values.push_back(parse_coordinate(field.substr(start, comma - start)));
    if (comma == std::string_view::npos) return values;
    start = comma + 1;
  }
}

std::optional<Rect> read_coords(const std::vector<std::string>& fields) {
  if (fields.size() <= 8 || fields[8].empty()) return std::nullopt;
  const std::vector<int> v = parse_coordinates(fields[8]);
  if (v.size() != 4) throw InvalidValueError("設定CSVの座標が不正です");
  return Rect{v[0], v[1], v[2], v[3]};
}

std::optional<Point> read_click_point(const std::vector<std::string>& fields) {
  if (fields.size() <= 10 || fields[10].empty()) return std::nullopt;
  const std::vector<int> v = parse_coordinates(fields[10]);
  if (v.size() != 2) throw InvalidValueError("設定CSVのクリック位置が不正です");
  return Point{v[0], v[1]};
}

Settings parse_settings(std::string_view text) {
  if (text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());
  const std::vector<std::string> f = read_first_record(text);
  if (f.size() < MIN_FIELDS) throw InvalidValueError("設定CSVの列数が不足しています");
  const auto text_at = [&](std::size_t n, const char* missing) {
    return n < f.size() ? f[n] : std::string(missing);
  };
  // Braced initialisation runs in order: field 9 fails before field 11.
  return Settings{
      .save_dir = f[0],
      .key = f[1],
      .count = f[2],
      .interval = f[3],
      .split = f[4] == TRUE_TEXT,
      .split_order = f[5],
      .cover_enabled = f[6] == TRUE_TEXT,
      .cover_path = f[7],
      .coords = read_coords(f),
      .input_method = text_at(9, METHOD_CLICK),
      .click_point = read_click_point(f),
      .window_title = text_at(11, ""),
      .window_executable = text_at(12, ""),
      .wait_for_change = f.size() > 13 && f[13] == TRUE_TEXT,
      .recognition_language = f.size() > 14 && is_language(f[14]) ? f[14] : "",
      .continue_run = f.size() > 15 && f[15] == TRUE_TEXT,
  };
}

std::string join(std::initializer_list<int> values) {
  std::string text;
  for (const int v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
  return text;
}

std::vector<std::string> settings_fields(const Settings& s) {
  const Rect* r = s.coords ? &*s.coords : nullptr;
  const Point* p = s.click_point ? &*s.click_point : nullptr;
  const std::array<std::string, FIELD_NAMES.size()> fields{
      s.save_dir,
      s.key,
      s.count,
      s.interval,
      s.split ? TRUE_TEXT : FALSE_TEXT,
      s.split_order,
      s.cover_enabled ? TRUE_TEXT : FALSE_TEXT,
      s.cover_path,
      r ? join({r->left, r->top, r->right, r->bottom}) : "",
      s.input_method,
      p ? join({p->x, p->y}) : "",
      s.window_title,
      s.window_executable,
  };
  for (std::size_t n = 0; n < fields.size(); ++n) {
    if (find_invalid_utf8(fields[n])) {
      throw InvalidValueError(std::string("UTF-8 で書けない文字があります: ") + FIELD_NAMES[n]);
    }
  }
  std::vector<std::string> record(fields.begin(), fields.end());
  // Only as many as the last one that is on, so that a file written with these off is what
  // readers of 13 fields expect. A language that would read back as off is written as off.
  const bool language = is_language(s.recognition_language);
  const std::size_t optional = s.continue_run ? 3 : language ? 2 : s.wait_for_change ? 1 : 0;
  const std::array<std::string, 3> optional_fields{s.wait_for_change ? TRUE_TEXT : FALSE_TEXT,
                                                   language ? s.recognition_language : "",
                                                   TRUE_TEXT};
  record.insert(record.end(), optional_fields.begin(), optional_fields.begin() + optional);
  return record;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  QFile file(to_qstring(path));
  const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                       file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()) &&
                       file.flush();
  file.close();
  if (!written || file.error() != QFileDevice::NoError) {
    throw file_error(path, file.errorString().toStdString());
  }
}

}  // namespace

Settings CsvSettingsRepository::load(const Settings& default_settings) const {
  std::error_code ignored;
  if (std::filesystem::status(_path, ignored).type() == std::filesystem::file_type::not_found) {
    return default_settings;
  }
  try {
    const std::string bytes = read_file(_path);
    if (const auto offset = find_invalid_utf8(bytes)) {
      const auto byte = static_cast<unsigned char>(bytes[*offset]);
      static constexpr char HEX[] = "0123456789ABCDEF";
      throw TextDecodingError(path_to_utf8(_path) + ": UTF-8 として読めないバイト 0x" +
                              HEX[byte >> 4] + HEX[byte & 0xF] + " (位置 " +
                              std::to_string(*offset) + ")");
    }
    return parse_settings(bytes);
  } catch (const std::bad_alloc&) {
    // The caller handles only the three kinds of this class's failures.
    throw file_error(_path, "メモリが足りないため読み込めません");
  }
}

void CsvSettingsRepository::save(const Settings& settings) const {
  if (const std::filesystem::path folder = _path.parent_path(); !folder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw file_error(folder, os_error_message(error));
  }
  ReplacementFile temporary(_path, ".tmp");
  write_file(temporary.path(), format_record(settings_fields(settings)));
  temporary.commit();
}

}  // namespace folivex
