#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "recognition/page_text.h"

namespace folivex {

// One page to recognise: its image file, the recogniser's language ("jpn", "jpn_vert", "eng")
// and the image's pixels per inch.
struct RecognitionJob {
  std::filesystem::path image;
  std::string language;
  double dpi = 96.0;
};

// What became of one page: its text, or why it has none (`failure`, shown to the user).
struct RecognitionOutcome {
  std::filesystem::path image;
  std::optional<PageText> text;
  std::string failure;
};

// How to start one recognition worker process.
struct WorkerCommand {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  // A page not done in this time counts as failed and its worker is killed.
  std::chrono::milliseconds page_timeout{std::chrono::minutes(2)};
  // The folder of the recogniser's language data, handed to each worker as it starts.
  std::filesystem::path tessdata;
};

}  // namespace folivex
