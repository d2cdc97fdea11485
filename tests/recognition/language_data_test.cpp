#include "recognition/language_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include <filesystem>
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
// incomplete installation. Each only its own.
#ifdef _WIN32
constexpr const char* OWN_ADVICE = "インストールが不完全です";
constexpr const char* OTHER_ADVICE = "tesseract-ocr";
#else
constexpr const char* OWN_ADVICE = "パッケージ tesseract-ocr-jpn-vert をインストールしてください";
constexpr const char* OTHER_ADVICE = "インストールが不完全です";
#endif

TEST(LanguageData, AdviceNamesThePackageOrTheInstallation) {
  const std::string advice = missing_language_data_advice("jpn_vert");
  EXPECT_THAT(advice, ::testing::HasSubstr(OWN_ADVICE));
  EXPECT_THAT(advice, ::testing::Not(::testing::HasSubstr(OTHER_ADVICE)));
}

TEST(LanguageData, WorkerMissingBesideTheProgramIsAnError) {
  test_support::TempFolder dir;
  EXPECT_THROW(recognition_worker_command(dir.path(), "jpn"), FileSystemError);
  test_support::write_bytes(dir.path() / recognition_worker_name(), "");
  EXPECT_EQ(recognition_worker_command(dir.path(), "jpn").program,
            dir.path() / recognition_worker_name());
}

// The models installed with the program serve the languages they hold; the others come from
// the system's data (on Windows the same folder). TESSDATA_PREFIX, often set system-wide for
// another Tesseract, serves the languages its folder holds; where no folder has a language,
// the message names the variable.
TEST(LanguageData, OwnModelsServeTheirLanguagesOnly) {
  const QByteArray prefix = qgetenv("TESSDATA_PREFIX");
  qunsetenv("TESSDATA_PREFIX");
  test_support::TempFolder dir;
  const std::filesystem::path program = dir.path() / "bin";
  std::filesystem::create_directories(own_language_data_folder(program));
  test_support::write_bytes(own_language_data_folder(program) / "jpn.traineddata", "data");
  EXPECT_EQ(language_data_folder(program, "jpn"), own_language_data_folder(program));
  EXPECT_EQ(language_data_folder(program, "eng"), system_language_data_folder(program));
  EXPECT_EQ(language_data_folder(program, "../jpn"), system_language_data_folder(program));
  const std::filesystem::path elsewhere = dir.path() / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  test_support::write_bytes(elsewhere / "eng.traineddata", "data");
  qputenv("TESSDATA_PREFIX", QByteArray::fromStdString(elsewhere.string()));
  EXPECT_EQ(language_data_folder(program, "eng"), elsewhere);
  EXPECT_EQ(language_data_folder(program, "jpn"), own_language_data_folder(program));
  test_support::write_bytes(elsewhere / "jpn.traineddata", "data");
  EXPECT_EQ(language_data_folder(program, "jpn"), elsewhere);
  try {
    check_language_data(elsewhere, "jpn_vert");
    ADD_FAILURE() << "no error";
  } catch (const FileSystemError& error) {
    EXPECT_NE(std::string(error.what()).find("TESSDATA_PREFIX"), std::string::npos) << error.what();
  }
  if (prefix.isNull()) {
    qunsetenv("TESSDATA_PREFIX");
  } else {
    qputenv("TESSDATA_PREFIX", prefix);
  }
}

}  // namespace
}  // namespace folivex
