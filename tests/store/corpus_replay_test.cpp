#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "store/settings_file_check.h"
#include "support/temp_folder.h"

namespace folivex::test_support {
namespace {

// Every input the fuzzer keeps, crash inputs included, must pass its check again.
TEST(CorpusReplay, EveryKeptInputPassesTheRoundTripCheck) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(FOLIVEX_STORE_CORPUS)) {
    const bool hidden = entry.path().filename().string().starts_with(".");
    if (entry.is_regular_file() && !hidden) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    const TempFolder folder;
    EXPECT_EQ(check_settings_file(read_bytes(file), folder.path()), std::nullopt)
        << file.filename();
  }
}

}  // namespace
}  // namespace folivex::test_support
