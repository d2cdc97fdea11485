#include "recognition/worker_service.h"

#include <exception>
#include <istream>
#include <ostream>
#include <string>

#include "core/paths.h"
#include "recognition/page_text_codec.h"

namespace folivex {

namespace {

// Longest path taken: far beyond any system's.
constexpr std::size_t PATH_LIMIT = 1 << 16;

bool read_text(std::istream& in, std::size_t length, std::string& text) {
  if (length > PATH_LIMIT || in.get() != '\n') return false;
  text.assign(length, '\0');
  in.read(text.data(), std::streamsize(length));
  return bool(in);
}

void answer(std::ostream& out, const char* status, const std::string& body) {
  out << status << ' ' << body.size() << '\n' << body << std::flush;
}

}  // namespace

bool serve_recognition(std::istream& in, std::ostream& out, const Recognise& recognise) {
  std::size_t length = 0;
  std::string text;
  if (!(in >> length) || !read_text(in, length, text)) return false;
  const std::filesystem::path tessdata = path_from_utf8(text);
  RecognitionJob job;
  int dpi = 0;
  while (in >> job.language >> dpi >> length) {
    if (!read_text(in, length, text)) return false;
    job.image = path_from_utf8(text);
    job.dpi = dpi;
    try {
      answer(out, "OK", encode_page_text(recognise(tessdata, job)));
    } catch (const std::exception& failure) {
      answer(out, "ERROR", failure.what());
    }
  }
  return in.eof();
}

}  // namespace folivex
