#include "store/settings_file_check.h"

#include <QByteArray>
#include <QString>

#include "core/errors.h"
#include "store/config_repository.h"
#include "support/temp_folder.h"

namespace folivex::test_support {
namespace {

constexpr const char* BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// Qt replaces every malformed sequence (a truncated one at the end too), so the bytes are
// UTF-8 exactly when they survive decoding and encoding again; Qt drops one leading mark.
bool qt_reads_as_utf8(std::string_view bytes) {
  const QByteArray original(bytes.data(), qsizetype(bytes.size()));
  QByteArray again = QString::fromUtf8(original).toUtf8();
  if (original.startsWith(BYTE_ORDER_MARK)) again.prepend(BYTE_ORDER_MARK);
  return again == original;
}

}  // namespace

std::optional<std::string> check_settings_file(std::string_view bytes,
                                               const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / "config.csv";
  write_bytes(path, std::string(bytes));
  const CsvSettingsRepository repository(path);
  // No file's content can load as this: it is not UTF-8.
  const Settings unused{.save_dir = "\xFF"};

  std::optional<Settings> loaded;
  bool decoding_failed = false;
  try {
    loaded = repository.load(unused);
  } catch (const TextDecodingError&) {
    decoding_failed = true;
  } catch (const InvalidValueError&) {
  }
  if (decoding_failed == qt_reads_as_utf8(bytes)) {
    return decoding_failed ? "decoding error for bytes that Qt reads as UTF-8"
                           : "no decoding error for bytes that Qt finds malformed";
  }
  if (!loaded) return std::nullopt;  // rejected
  if (*loaded == unused) return "the default came back although a file exists";

  repository.save(*loaded);
  const std::string saved = read_bytes(path);
  Settings expected = *loaded;
  // A folder that begins with U+FEFF and is written bare puts the bytes of a byte-order mark
  // at the start of the file, which reading skips; quoted, it survives.
  const bool mark_lost = saved.starts_with(BYTE_ORDER_MARK);
  if (mark_lost && !expected.save_dir.starts_with(BYTE_ORDER_MARK)) {
    return "a byte-order mark was written";
  }
  if (mark_lost) expected.save_dir.erase(0, 3);
  const Settings reloaded = repository.load(unused);
  if (reloaded != expected) return "saving and loading again changed the record";

  repository.save(reloaded);
  if (!mark_lost && read_bytes(path) != saved) return "saving the same record twice differs";
  return std::nullopt;
}

}  // namespace folivex::test_support
