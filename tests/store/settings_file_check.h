#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace folivex::test_support {

// Puts `bytes` as config.csv into `folder` and loads it. A file that loads must save, and
// load again as the same record; a file that fails must fail with a rejection of its
// content, with a decoding error exactly when Qt finds the bytes malformed.
// Returns what broke, or nothing. Any other exception passes out.
std::optional<std::string> check_settings_file(std::string_view bytes,
                                               const std::filesystem::path& folder);

}  // namespace folivex::test_support
