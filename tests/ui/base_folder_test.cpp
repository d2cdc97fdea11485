#include "ui/base_folder.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;

fs::path app_data() {
  return fs::path(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString());
}

// Every start takes this road: it must not write to standard error, which carries warnings
// and worse only.
TEST(BaseFolder, WritableProgramFolderIsKeptSilently) {
  test_support::TempFolder folder;
  ::testing::internal::CaptureStderr();
  const fs::path chosen = choose_base_dir(folder.path());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(chosen, folder.path());
}

TEST(BaseFolder, ProgramFolderThatCannotBeWrittenGivesTheAppDataFolder) {
  test_support::TempFolder folder;
  test_support::write_bytes(folder / "program", "a file, not a folder");
  EXPECT_EQ(choose_base_dir(folder / "missing"), app_data());
  EXPECT_EQ(choose_base_dir(folder / "program"), app_data());
}

}  // namespace
}  // namespace folivex
