#include "store/run_log.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <deque>

#include "core/errors.h"
#include "core/paths.h"
#include "core/replacement_file.h"

namespace folivex {
namespace {

constexpr std::string_view HEADING_MARK = "== ";
constexpr std::string_view INDENT = "  ";

QString qt_path(const std::filesystem::path& path) {
  return QString::fromStdString(path_to_utf8(path));
}

// The file's bytes; an empty log when it is missing or cannot be read, since the log only
// keeps what the runs said and is replaced as a whole.
std::string read_log(const std::filesystem::path& path) {
  QFile file(qt_path(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void write_log(const std::filesystem::path& path, const std::string& bytes) {
  QFile file(qt_path(path));
  const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                       file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()) &&
                       file.flush();
  file.close();
  if (!written || file.error() != QFileDevice::NoError) {
    throw FileSystemError("ログを書き込めません: " + path_to_utf8(path) + ": " +
                          file.errorString().toStdString());
  }
}

// A line of the run's text with no line break of its own.
std::string one_line(std::string_view text) {
  std::string line(text);
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::replace(line.begin(), line.end(), '\r', ' ');
  return line;
}

}  // namespace

std::string log_with_run(std::string_view log, std::string_view run, std::size_t kept) {
  std::deque<std::string_view> runs;
  std::size_t start = std::string_view::npos;
  for (std::size_t at = 0; at < log.size();) {
    const std::size_t end = std::min(log.find('\n', at), log.size());
    if (log.substr(at).starts_with(HEADING_MARK)) {
      if (start != std::string_view::npos) runs.push_back(log.substr(start, at - start));
      start = at;
    }
    at = end + 1;
  }
  if (start != std::string_view::npos) runs.push_back(log.substr(start));
  while (!runs.empty() && runs.size() + 1 > kept) runs.pop_front();
  std::string text;
  for (const std::string_view earlier : runs) {
    text += earlier;
    if (!text.ends_with('\n')) text += '\n';
  }
  return text + std::string(run);
}

RunLog::RunLog(std::filesystem::path file, std::size_t kept_runs)
    : _file(std::move(file)), _kept_runs(kept_runs) {}

void RunLog::add(const std::string& heading, const std::vector<std::string>& lines) const {
  std::string run = std::string(HEADING_MARK) + one_line(heading) + "\n";
  for (const std::string& line : lines) run += std::string(INDENT) + one_line(line) + "\n";
  const std::string text = log_with_run(read_log(_file), run, _kept_runs);
  ReplacementFile temporary(_file, ".tmp");
  write_log(temporary.path(), text);
  temporary.commit();
}

}  // namespace folivex
