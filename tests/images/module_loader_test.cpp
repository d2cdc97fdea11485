#include "images/module_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/errors.h"
#include "core/paths.h"
#include "images/vips_operations.h"
#include "support/expect_throw.h"
#include "support/temp_folder.h"
#include "support/vips_images.h"

namespace folivex {
namespace {

namespace fs = std::filesystem;
using ::testing::Optional;
using ::testing::StartsWith;

// What is not the image module is refused with a message that names the file looked for and
// why, so that the user sees which file of the installation is missing or wrong.
TEST(LoadImageModule, RefusesWhatIsNotTheModuleNamingTheFile) {
  test_support::TempFolder folder;
  test_support::write_bytes(folder / "text.so", "not a library\n");
  const struct {
    const char* name;
    fs::path path;
    const char* reason;  // the start of it: the system's own words follow for a bad file
  } cases[] = {
      {"missing", folder / "folivex_images.so", "ファイルがありません"},
      {"not a library", folder / "text.so", ""},
      {"a library without the entry table", MODULE_WITHOUT_ENTRY,
       "folivex_image_module がありません"},
      {"a module of another version", MODULE_OF_ANOTHER_VERSION, "このプログラムと版が合いません"},
      {"a table that ends before the entries", MODULE_WITH_A_SHORT_TABLE,
       "入口の表が短すぎます（8 バイト"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> message =
        test_support::thrown_message<RunTimeError>([&] { load_image_module(c.path); });
    EXPECT_THAT(message, Optional(StartsWith("画像モジュールを読み込めません: " +
                                             path_to_utf8(c.path) + ": " + c.reason)))
        << c.name;
    EXPECT_GT(message.value_or("").size(),
              ("画像モジュールを読み込めません: " + path_to_utf8(c.path) + ": ").size())
        << c.name << ": no reason";
  }
}

// The built module opens, measures, decodes and converts an image through its entries.
TEST(LoadImageModule, TheBuiltModuleWorksThroughItsEntries) {
  test_support::TempFolder folder;
  start_test_images();
  vips::VImage::black(5, 3).write_to_file((folder / "grey.png").string().c_str());
  const ImageModule module = load_image_module(IMAGE_MODULE);
  module.start();
  const ImageModule::Image image = module.open_file(folder / "grey.png");
  EXPECT_EQ(image.width(), 5);
  EXPECT_EQ(image.height(), 3);
  module.decode(image, true);
  // Images are read sequentially, once: each step opens the file anew, as the program does.
  const std::vector<unsigned char> png = module.rgb_png(module.open_file(folder / "grey.png"));
  const ImageModule::Image converted = module.open_bytes(png);
  EXPECT_EQ(converted.width(), 5);

  try {
    module.open_file(folder / "none.png");
    ADD_FAILURE() << "a missing file opened";
  } catch (const ImageModuleFailure& failure) {
    EXPECT_EQ(failure.kind, FOLIVEX_IMAGE_UNREADABLE);
    EXPECT_THAT(failure.text, ::testing::HasSubstr("none.png"));
  }
}

// libvips cannot be started again after a failed start: the failure is given to every later call,
// and the start-up is not run again.
TEST(StartOnce, GivesTheFirstOutcomeToEveryCall) {
  for (const std::optional<std::string>& first :
       {std::optional<std::string>("no memory"), std::optional<std::string>()}) {
    int runs = 0;
    images::StartOnce start(
        [&]() -> std::optional<std::string> { return ++runs == 1 ? first : std::nullopt; });
    EXPECT_EQ(start(), first);
    EXPECT_EQ(start(), first);
    EXPECT_EQ(runs, 1);
  }
}

}  // namespace
}  // namespace folivex
