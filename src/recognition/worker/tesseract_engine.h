#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "recognition/page_text.h"

namespace tesseract {
class TessBaseAPI;
}

namespace folivex {

// Recognises page images with Tesseract. Holds one engine, loaded with the language last
// asked for; not thread-safe (one per worker).
class TesseractEngine {
 public:
  // `tessdata`: the folder of the .traineddata files.
  explicit TesseractEngine(std::filesystem::path tessdata);
  ~TesseractEngine();
  TesseractEngine(const TesseractEngine&) = delete;
  TesseractEngine& operator=(const TesseractEngine&) = delete;

  // The text of the image file at `image`, with boxes in its pixels. `language`: "jpn",
  // "jpn_vert" or "eng"; `dpi`: the image's pixels per inch. Throws Error.
  PageText recognise(const std::filesystem::path& image, const std::string& language, int dpi);

 private:
  void load(const std::string& language);

  std::filesystem::path _tessdata;
  std::unique_ptr<tesseract::TessBaseAPI> _api;
  std::string _language;
};

}  // namespace folivex
