#include "recognition/language_data.h"

#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "support/temp_folder.h"

namespace folivex {
namespace {

TEST(LanguageData, MissingDataSaysWhatToInstall) {
  test_support::TempFolder dir;
  test_support::write_bytes(dir / "jpn.traineddata", "data");
  EXPECT_NO_THROW(check_language_data(dir.path(), "jpn"));
  try {
    check_language_data(dir.path(), "jpn_vert");
    FAIL() << "no error";
  } catch (const FileSystemError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("jpn_vert.traineddata"), std::string::npos) << message;
    EXPECT_NE(message.find(missing_language_data_advice("jpn_vert")), std::string::npos);
  }
  EXPECT_THROW(check_language_data(dir.path(), "deu"), InvalidValueError);
  EXPECT_THROW(check_language_data(dir.path(), "../jpn"), InvalidValueError);
}

// Linux names Debian's package (its name has hyphens); Windows, which has no packages, the
// incomplete installation.
TEST(LanguageData, AdviceNamesThePackageOrTheInstallation) {
  const std::string advice = missing_language_data_advice("jpn_vert");
  EXPECT_TRUE(advice.find("tesseract-ocr-jpn-vert") != std::string::npos ||
              advice.find("インストールが不完全です") != std::string::npos)
      << advice;
}

TEST(LanguageData, WorkerMissingBesideTheProgramIsAnError) {
  test_support::TempFolder dir;
  EXPECT_THROW(recognition_worker_command(dir.path()), FileSystemError);
  test_support::write_bytes(dir.path() / recognition_worker_name(), "");
  EXPECT_EQ(recognition_worker_command(dir.path()).program, dir.path() / recognition_worker_name());
}

}  // namespace
}  // namespace folivex
