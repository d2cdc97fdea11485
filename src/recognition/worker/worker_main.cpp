// folivex-ocr: the recognition worker that folivex starts, one per core in use. It reads
// requests on standard input and answers on standard output (see WorkerProcess), so
// that a crash or a hang in the OCR engine ends only this process.
#include <leptonica/allheaders.h>

#include <iostream>
#include <memory>

#include "recognition/binary_stdio.h"
#include "recognition/worker/tesseract_engine.h"
#include "recognition/worker_service.h"

int main() {
  folivex::use_binary_stdio();
  // Leptonica reports on standard error what the engine handles itself (on Windows, missing
  // optional image formats at every start).
  setMsgSeverity(L_SEVERITY_NONE);
  std::unique_ptr<folivex::TesseractEngine> engine;
  const bool served = folivex::serve_recognition(
      std::cin, std::cout,
      [&engine](const std::filesystem::path& tessdata, const folivex::RecognitionJob& job) {
        if (!engine) engine = std::make_unique<folivex::TesseractEngine>(tessdata);
        return engine->recognise(job.image, job.language, int(job.dpi));
      });
  return served ? 0 : 2;
}
