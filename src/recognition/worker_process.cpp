#include "recognition/worker_process.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <exception>
#include <utility>

#include "core/errors.h"
#include "core/paths.h"
#include "recognition/page_text_codec.h"

namespace folivex {

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting worker looks at the stop signal.
constexpr int POLL_MS = 50;

std::string dpi_text(double dpi) {
  const long rounded = std::isfinite(dpi) && dpi >= 1 && dpi < 100000 ? std::lround(dpi) : 0;
  return std::to_string(rounded);
}

QString qstring(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string utf8(const QString& text) {
  return text.toUtf8().toStdString();
}

}  // namespace

WorkerProcess::WorkerProcess(WorkerCommand command) : _command(std::move(command)) {}

WorkerProcess::~WorkerProcess() {
  if (!_process) return;
  // Closing its input ends an idle worker; a busy one is killed.
  _process->closeWriteChannel();
  if (!_process->waitForFinished(1000)) kill();
}

void WorkerProcess::kill() {
  if (!_process) return;
  _process->kill();
  _process->waitForFinished(5000);
  _process.reset();
}

std::string WorkerProcess::start() {
  _process = std::make_unique<QProcess>();
  // Debian's engine uses OpenMP, whose threads make a page several times slower when every
  // core already has a worker; the limit only holds if set before the library loads.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("OMP_THREAD_LIMIT", "1");
  _process->setProcessEnvironment(environment);
  _process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QStringList arguments;
  for (const std::string& a : _command.arguments) arguments << qstring(a);
  _process->start(qstring(path_to_utf8(_command.program)), arguments);
  if (_process->waitForStarted(30000)) {
    const std::string tessdata = path_to_utf8(_command.tessdata);
    const std::string first = std::to_string(tessdata.size()) + '\n' + tessdata;
    _process->write(first.data(), qint64(first.size()));
    return {};
  }
  std::string reason = "文字認識プログラムを起動できません: " + path_to_utf8(_command.program) +
                       ": " + utf8(_process->errorString());
  _process.reset();
  return reason;
}

RecognitionOutcome WorkerProcess::recognise(const RecognitionJob& job, const CancelSignal& stop) {
  RecognitionOutcome outcome{job.image, std::nullopt, {}};
  if (stop.is_set()) {
    outcome.failure = "中止しました";
    return outcome;
  }
  if (!_process) {
    outcome.failure = start();
    if (!outcome.failure.empty()) return outcome;
  }
  const std::string path = path_to_utf8(job.image);
  const std::string request =
      job.language + ' ' + dpi_text(job.dpi) + ' ' + std::to_string(path.size()) + '\n' + path;
  _process->write(request.data(), qint64(request.size()));

  const Clock::time_point deadline = Clock::now() + _command.page_timeout;
  QByteArray answer;
  qsizetype header_end = -1;
  long long length = -1;
  for (;;) {
    answer += _process->readAllStandardOutput();
    if (header_end < 0) {
      header_end = answer.indexOf('\n');
      if (header_end >= 0) {
        const QList<QByteArray> header = answer.left(header_end).split(' ');
        bool ok = header.size() == 2 && (header[0] == "OK" || header[0] == "ERROR");
        if (ok) length = header[1].toLongLong(&ok);
        if (!ok || length < 0) {
          kill();
          outcome.failure = "文字認識プログラムの応答が不正です";
          return outcome;
        }
      }
    }
    if (header_end >= 0 && answer.size() - header_end - 1 >= length) break;
    if (_process->state() == QProcess::NotRunning) {
      _process.reset();
      outcome.failure = "文字認識プログラムが異常終了しました";
      return outcome;
    }
    if (stop.is_set()) {
      kill();
      outcome.failure = "中止しました";
      return outcome;
    }
    if (Clock::now() >= deadline) {
      kill();
      outcome.failure =
          "文字認識が " +
          std::to_string(
              std::chrono::duration_cast<std::chrono::seconds>(_command.page_timeout).count()) +
          " 秒以内に終わりませんでした";
      return outcome;
    }
    _process->waitForReadyRead(POLL_MS);
  }
  const QByteArray body = answer.mid(header_end + 1, qsizetype(length));
  if (answer.size() != header_end + 1 + length) {
    // An answer nobody asked for: the worker cannot be trusted with the next page.
    kill();
  }
  if (answer.startsWith("ERROR")) {
    outcome.failure = body.toStdString();
    return outcome;
  }
  try {
    outcome.text = decode_page_text(std::string_view(body.constData(), std::size_t(body.size())));
  } catch (const Error& error) {
    kill();
    outcome.failure = error.what();
  }
  return outcome;
}

}  // namespace folivex
