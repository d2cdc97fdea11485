// Writes the given page images into one PDF with Folivex's writer, as a capture run does.
// Usage: assemble_pdf OUTPUT.pdf PAGE...
#include <cstdio>
#include <exception>
#include <filesystem>
#include <vector>

#include "core/paths.h"
#include "core/pdf_builder.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT.pdf PAGE...\n", argv[0]);
    return 2;
  }
  std::vector<std::filesystem::path> pages;
  for (int i = 2; i < argc; ++i) pages.push_back(folivex::path_from_utf8(argv[i]));
  try {
    folivex::PdfWriter().write(folivex::path_from_utf8(argv[1]), pages);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
