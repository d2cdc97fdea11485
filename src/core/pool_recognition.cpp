#include "core/pool_recognition.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/language_data.h"

namespace folivex {

PoolRecognition::PoolRecognition(std::filesystem::path program_folder, int cores)
    : _program_folder(std::move(program_folder)), _cores(std::max(1, cores)) {}

void PoolRecognition::begin(const std::string& language) {
  end();
  check_language_data(language_data_folder(_program_folder), language);
  _pool = std::make_unique<RecognitionPool>(recognition_worker_command(_program_folder),
                                            std::max(1, _cores - 1));
  _language = language;
}

void PoolRecognition::page_saved(const std::filesystem::path& page, double dpi) {
  if (_pool) _pool->submit(RecognitionJob{page, _language, dpi});
}

void PoolRecognition::pages_taken() {
  if (_pool) _pool->set_max_workers(_cores);
}

bool PoolRecognition::finish(const CancelSignal& cancel, const Progress& progress) {
  if (!_pool) return true;
  return _pool->wait(&cancel, [&progress](RecognitionPool::Progress done) {
    if (progress) progress(done.done, done.submitted);
  });
}

RecognitionOutcome PoolRecognition::outcome(const std::filesystem::path& page) const {
  if (_pool) {
    if (std::optional<RecognitionOutcome> done = _pool->outcome(page)) return std::move(*done);
  }
  return RecognitionOutcome{page, std::nullopt, "認識されていません"};
}

void PoolRecognition::end() {
  // The pool's end cancels what is left and stops its workers.
  _pool.reset();
}

}  // namespace folivex
