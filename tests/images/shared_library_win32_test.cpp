#include <gtest/gtest.h>

#include <string>

#include "images/shared_library.h"

namespace folivex {
namespace {

// Windows says "module not found" alike for the library and for a DLL it needs; the message
// names the DLL that is missing, since the library itself is there.
TEST(SharedLibraryWin32, AMissingDependencyIsNamed) {
  try {
    // Built beside the test program, which is where module_folder() looks on Windows.
    SharedLibrary::load(module_folder() / "module_needing_a_dll.dll");
    FAIL() << "loaded without the DLL it needs";
  } catch (const LibraryLoadError& error) {
    EXPECT_NE(
        std::string(error.what()).find("必要なDLLを読み込めません: needed_by_test_module.dll"),
        std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace folivex
