#include "images/pe_imports.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace folivex {
namespace {

void put(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The smallest 64-bit DLL that imports two libraries: one section at RVA 0x1000, file offset
// 0x200, holding the import descriptors and then the names.
std::vector<std::uint8_t> dll_importing_two() {
  std::vector<std::uint8_t> image(0x400, 0);
  put(image, 0, 0x5A4D, 2);               // "MZ"
  put(image, 0x3C, 0x40, 4);              // where the PE header is
  put(image, 0x40, 0x00004550, 4);        // "PE\0\0"
  put(image, 0x46, 1, 2);                 // one section
  put(image, 0x54, 0xF0, 2);              // the optional header's size
  put(image, 0x58, 0x20B, 2);             // PE32+
  put(image, 0x58 + 108, 16, 4);          // data directories
  put(image, 0x58 + 112 + 8, 0x1000, 4);  // the import directory's RVA
  const std::size_t section = 0x58 + 0xF0;
  put(image, section + 8, 0x200, 4);    // virtual size
  put(image, section + 12, 0x1000, 4);  // RVA
  put(image, section + 16, 0x200, 4);   // size in the file
  put(image, section + 20, 0x200, 4);   // offset in the file
  put(image, 0x200 + 12, 0x1100, 4);    // first descriptor's name
  put(image, 0x200 + 20 + 12, 0x1110, 4);
  std::memcpy(&image[0x300], "libvips-42.dll", 15);
  std::memcpy(&image[0x310], "KERNEL32.dll", 13);
  return image;
}

TEST(ImportedLibraries, NamesEveryImportInOrder) {
  EXPECT_EQ(imported_libraries(dll_importing_two()),
            (std::vector<std::string>{"libvips-42.dll", "KERNEL32.dll"}));
}

// A file cut short anywhere, or damaged where the walk depends on it, gives nothing and is never
// read past its end (the sanitizer build would stop).
TEST(ImportedLibraries, DamagedImagesGiveNothing) {
  const std::vector<std::uint8_t> whole = dll_importing_two();
  for (std::size_t size = 0; size < 0x31D; ++size) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(imported_libraries(std::span(whole.data(), size)).empty());
  }
  struct Damage {
    const char* name;
    std::size_t at;
    std::uint32_t value;
    int size;
  };
  const Damage damages[] = {
      {"no MZ", 0, 0x0000, 2},
      {"PE header past the end", 0x3C, 0xFFFFFFF0, 4},
      {"no PE signature", 0x40, 0x00004551, 4},
      {"unknown optional header", 0x58, 0x30B, 2},
      {"import directory in no section", 0x58 + 112 + 8, 0x9000, 4},
      {"name in no section", 0x200 + 12, 0x9000, 4},
      {"section past the file's end", 0x58 + 0xF0 + 20, 0x7FFFFFFF, 4},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    std::vector<std::uint8_t> image = whole;
    put(image, d.at, d.value, d.size);
    EXPECT_TRUE(imported_libraries(image).empty());
  }
}

}  // namespace
}  // namespace folivex
