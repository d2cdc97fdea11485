#include "run/recognition_feed.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "recognition/language_data.h"

namespace folivex {

RecognitionFeed::RecognitionFeed(std::filesystem::path program_folder, int cores)
    : _program_folder(std::move(program_folder)), _cores(std::max(1, cores)) {}

void RecognitionFeed::begin(const std::string& language) {
  end();
  check_language_data(language_data_folder(_program_folder, language), language);
  _pool = std::make_unique<WorkerPool>(recognition_worker_command(_program_folder, language),
                                       std::max(1, _cores - 1));
  _language = language;
}

void RecognitionFeed::page_saved(const std::filesystem::path& page, double dpi) {
  if (_pool) _pool->submit(RecognitionJob{page, _language, dpi});
}

void RecognitionFeed::pages_taken() {
  if (_pool) _pool->set_max_workers(_cores);
}

bool RecognitionFeed::finish(const CancelSignal& cancel, const Progress& progress) {
  if (!_pool) return true;
  return _pool->wait(&cancel, [&progress](WorkerPool::Progress done) {
    if (progress) progress(done.done, done.submitted);
  });
}

RecognitionOutcome RecognitionFeed::outcome(const std::filesystem::path& page) const {
  if (_pool) {
    if (std::optional<RecognitionOutcome> done = _pool->outcome(page)) return std::move(*done);
  }
  return RecognitionOutcome{page, std::nullopt, "認識されていません"};
}

void RecognitionFeed::end() {
  // The pool's end cancels what is left and stops its workers.
  _pool.reset();
}

}  // namespace folivex
