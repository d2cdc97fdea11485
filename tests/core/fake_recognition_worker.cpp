// Stands in for the recognition worker: answers by the image's file name.
//   "crash..." aborts, "hang..." never answers, "error..." answers an error, "garbage..." a
//   malformed record, "slow..." takes 300 ms; any other page gets one line with one word,
//   "<file name>|<language>|<dpi>|<most workers seen busy at once>".
// Busy workers are counted by marker files in the image's folder.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "core/binary_stdio.h"
#include "core/page_text.h"
#include "core/page_text_codec.h"
#include "core/paths.h"

namespace fs = std::filesystem;

namespace {

int busy_markers(const fs::path& folder) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".busy") ++count;
  }
  return count;
}

void answer(const std::string& status, const std::string& body) {
  std::cout << status << ' ' << body.size() << '\n' << body << std::flush;
}

}  // namespace

int main() {
  folivex::use_binary_stdio();
  std::string language, dpi;
  std::size_t length = 0;
  while (std::cin >> language >> dpi >> length) {
    std::cin.get();
    std::string path_text(length, '\0');
    std::cin.read(path_text.data(), std::streamsize(length));
    const fs::path image = folivex::path_from_utf8(path_text);
    const std::string name = folivex::path_to_utf8(image.filename());
    if (name.starts_with("crash")) std::abort();
    if (name.starts_with("hang")) std::this_thread::sleep_for(std::chrono::hours(1));
    if (name.starts_with("error")) {
      answer("ERROR", "画像を読めません: " + name);
      continue;
    }
    if (name.starts_with("garbage")) {
      answer("OK", "1 2 x");
      continue;
    }
    const fs::path marker =
        image.parent_path() / (std::to_string(std::random_device{}()) + ".busy");
    std::ofstream{marker};
    int most = busy_markers(image.parent_path());
    if (name.starts_with("slow")) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    most = std::max(most, busy_markers(image.parent_path()));
    fs::remove(marker);
    folivex::PageText page{10, 20, {}};
    page.blocks.push_back(folivex::TextBlock{
        {folivex::TextLine{
            {folivex::TextWord{name + '|' + language + '|' + dpi + '|' + std::to_string(most),
                               {1, 2, 3, 4}}},
            {1, 2, 3, 4},
            3}},
        false});
    answer("OK", folivex::encode_page_text(page));
  }
  return 0;
}
