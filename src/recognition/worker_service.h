#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>

#include "recognition/page_text.h"
#include "recognition/recognition_job.h"

namespace folivex {

// Recognises one page; what it throws (std::exception) becomes the page's failure.
using Recognise =
    std::function<PageText(const std::filesystem::path& tessdata, const RecognitionJob& job)>;

// The worker's side of WorkerProcess's protocol: reads the language data folder, then
// answers each request from `in` on `out` until `in` ends. Gives false if `in` held something
// other than requests.
bool serve_recognition(std::istream& in, std::ostream& out, const Recognise& recognise);

}  // namespace folivex
