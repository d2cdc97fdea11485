// Writes the given page images into one PDF with Folivex's writer, as a capture run does.
// Usage: assemble_pdf [--report TIMES] OUTPUT.pdf PAGE...
// With --report, appends the seconds that the writer's call took (the library's own time,
// without the program's start-up) as one line to the file TIMES.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/paths.h"
#include "pdf/pdf_builder.h"

int main(int argc, char** argv) {
  int first = 1;
  const char* report = nullptr;
  if (argc > 2 && std::strcmp(argv[1], "--report") == 0) {
    report = argv[2];
    first = 3;
  }
  if (argc < first + 2) {
    std::fprintf(stderr, "usage: %s [--report TIMES] OUTPUT.pdf PAGE...\n", argv[0]);
    return 2;
  }
  std::vector<std::filesystem::path> pages;
  for (int i = first + 1; i < argc; ++i) pages.push_back(folivex::path_from_utf8(argv[i]));
  try {
    const auto start = std::chrono::steady_clock::now();
    folivex::PdfWriter().write(folivex::path_from_utf8(argv[first]), pages);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (report) {
      std::FILE* times = std::fopen(report, "a");
      if (!times) throw std::runtime_error(std::string("cannot open ") + report);
      std::fprintf(times, "%.6f\n", took.count());
      std::fclose(times);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
