// Stands in for the recognition worker: answers by the image's file name.
//   "crash..." aborts, "hang..." never answers (adding a byte to "<image>.alive" every 50 ms
//   while it lives), "error..." answers an error, "garbage..." a
//   malformed record, "slow..." takes 300 ms; any other page gets one line with one word,
//   "<file name>|<language>|<dpi>|<most workers seen busy at once>|<language data folder>".
// Busy workers are counted by marker files in the image's folder.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/paths.h"
#include "recognition/binary_stdio.h"
#include "recognition/page_text.h"
#include "recognition/worker_service.h"

namespace fs = std::filesystem;

namespace {

int busy_markers(const fs::path& folder) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".busy") ++count;
  }
  return count;
}

folivex::PageText fake_recognise(const fs::path& tessdata, const folivex::RecognitionJob& job) {
  const std::string name = folivex::path_to_utf8(job.image.filename());
  if (name.starts_with("crash")) std::abort();
  if (name.starts_with("hang")) {
    fs::path alive = job.image;
    alive += ".alive";
    for (;;) {
      std::ofstream(alive, std::ios::app) << '.';
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (name.starts_with("error")) throw std::runtime_error("画像を読めません: " + name);
  if (name.starts_with("garbage")) {
    std::cout << "OK 5\n1 2 x" << std::flush;
    throw std::runtime_error("garbage sent");
  }
  const fs::path marker =
      job.image.parent_path() / (std::to_string(std::random_device{}()) + ".busy");
  std::ofstream{marker};
  int most = busy_markers(job.image.parent_path());
  if (name.starts_with("slow")) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  most = std::max(most, busy_markers(job.image.parent_path()));
  fs::remove(marker);
  const std::string word = name + '|' + job.language + '|' + std::to_string(int(job.dpi)) + '|' +
                           std::to_string(most) + '|' + folivex::path_to_utf8(tessdata);
  return folivex::PageText{
      10, 20, {folivex::TextBlock{{folivex::TextLine{{{word, {1, 2, 3, 4}}}, {1, 2, 3, 4}, 3}}}}};
}

}  // namespace

int main() {
  folivex::use_binary_stdio();
  return folivex::serve_recognition(std::cin, std::cout, fake_recognise) ? 0 : 2;
}
