// libFuzzer target: arbitrary bytes as config.csv (built by scripts/fuzz).
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "store/settings_file_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const QTemporaryDir folder;
  const auto problem = folivex::test_support::check_settings_file(
      std::string_view(reinterpret_cast<const char*>(data), size),
      std::filesystem::path(folder.path().toStdString()));
  if (problem) {
    std::fprintf(stderr, "config.csv check failed: %s\n", problem->c_str());
    std::abort();
  }
  return 0;
}
