// The time the recognition worker spends painting the readings (ruby) out of a page before the
// engine reads it.
//
//   ruby_filter_cost h|v PAGE.png ...   (h: horizontal lines, v: vertical columns)
//
// For each page, the median and the fastest of 11 passes, and whether readings were found.
#include <leptonica/allheaders.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "recognition/worker/leptonica_pix.h"
#include "recognition/worker/ruby_filter.h"

int main(int argc, char** argv) {
  if (argc < 3 || (std::string(argv[1]) != "h" && std::string(argv[1]) != "v")) {
    std::fprintf(stderr, "usage: ruby_filter_cost h|v PAGE.png ...\n");
    return 2;
  }
  const bool vertical = std::string(argv[1]) == "v";
  for (int i = 2; i < argc; ++i) {
    const folivex::PixPtr page(pixRead(argv[i]));
    if (!page) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    std::vector<double> ms;
    bool found = false;
    for (int pass = 0; pass < 11; ++pass) {
      const auto start = std::chrono::steady_clock::now();
      const folivex::PixPtr painted = folivex::without_ruby(page.get(), vertical);
      ms.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
      found = bool(painted);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%s %ux%u: median %.1f ms, fastest %.1f ms, readings %s\n", argv[i],
                pixGetWidth(page.get()), pixGetHeight(page.get()), ms[ms.size() / 2], ms.front(),
                found ? "found" : "none");
  }
  return 0;
}
