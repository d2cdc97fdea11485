#include "run/capture_folder.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <exception>
#include <map>
#include <string_view>
#include <system_error>
#include <tuple>

#include "core/errors.h"
#include "core/os_error.h"
#include "core/paths.h"
#include "pdf/page_png.h"

namespace folivex {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view FOLDER_PREFIX = "captures_";
constexpr std::string_view PAGE_PREFIX = "cap_";
constexpr std::string_view PAGE_SUFFIX = ".png";

// The number of `digits` when they are nothing but at least `at_least` decimal digits.
std::optional<std::size_t> whole_number(std::string_view digits, std::size_t at_least) {
  if (digits.size() < at_least ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

// The entry's name as text; "" for one that is no valid Unicode (a Windows name with a lone
// surrogate), which is then neither a page nor a capture folder and stops nothing.
std::string name_of(const fs::directory_entry& entry) {
  try {
    return path_to_utf8(entry.path().filename());
  } catch (const std::exception&) {
    return {};
  }
}

// The page number of a name "cap_<at least four digits>.png", or 0.
std::size_t page_number(std::string_view name) {
  if (!name.starts_with(PAGE_PREFIX) || !name.ends_with(PAGE_SUFFIX)) return 0;
  name.remove_prefix(PAGE_PREFIX.size());
  name.remove_suffix(PAGE_SUFFIX.size());
  return whole_number(name, 4).value_or(0);
}

// What orders capture folders by age: "yyyyMMdd_HHmmss" and the number after it.
using FolderAge = std::tuple<std::string, std::size_t>;

std::optional<FolderAge> folder_age(std::string_view name) {
  constexpr std::size_t TIME_SIZE = 15;
  if (!name.starts_with(FOLDER_PREFIX)) return std::nullopt;
  name.remove_prefix(FOLDER_PREFIX.size());
  if (name.size() < TIME_SIZE + 2 || name[8] != '_' || name[TIME_SIZE] != '_' ||
      !whole_number(name.substr(0, 8), 8) || !whole_number(name.substr(9, 6), 6)) {
    return std::nullopt;
  }
  const std::optional<std::size_t> number = whole_number(name.substr(TIME_SIZE + 1), 1);
  if (!number) return std::nullopt;
  return FolderAge{std::string(name.substr(0, TIME_SIZE)), *number};
}

// The page files by number.
std::map<std::size_t, fs::path> numbered_pages(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) {
    throw FileSystemError("フォルダを開けません: " + path_to_utf8(folder) + ": " + error.message());
  }
  std::map<std::size_t, fs::path> pages;
  for (const fs::directory_entry& entry : entries) {
    const std::size_t number = page_number(name_of(entry));
    if (number > 0) pages.emplace(number, entry.path());
  }
  return pages;
}

std::vector<fs::path> in_sequence(const std::map<std::size_t, fs::path>& pages,
                                  const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& [number, path] : pages) {
    if (number != files.size() + 1) {
      throw InvalidValueError(page_file_name(files.size() + 1) + " がありません（ページ番号が " +
                              page_file_name(number) +
                              " まで飛んでいます）: " + path_to_utf8(folder));
    }
    files.push_back(path);
  }
  return files;
}

}  // namespace

std::string page_file_name(std::size_t number) {
  std::string digits = std::to_string(number);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return std::string(PAGE_PREFIX) + digits + std::string(PAGE_SUFFIX);
}

fs::path create_capture_folder(const fs::path& output) {
  const std::string prefix =
      std::string(FOLDER_PREFIX) +
      QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss_").toStdString();
  std::error_code error;
  for (int suffix = 1; suffix <= 10'000; ++suffix) {
    const fs::path folder = output / path_from_utf8(prefix + std::to_string(suffix));
    if (fs::create_directory(folder, error)) return folder;
    if (error) break;
  }
  throw FileSystemError("撮影フォルダを作成できません: " + path_to_utf8(output) +
                        (error ? ": " + os_error_message(error) : ""));
}

std::optional<fs::path> newest_capture_folder(const fs::path& output) {
  std::optional<std::pair<FolderAge, fs::path>> newest;
  std::error_code error;
  for (fs::directory_iterator entries(output, error), end; !error && entries != end;
       entries.increment(error)) {
    const std::optional<FolderAge> age = folder_age(name_of(*entries));
    std::error_code ignored;
    if (!age || !entries->is_directory(ignored)) continue;
    if (!newest || *age > newest->first) newest.emplace(*age, entries->path());
  }
  if (!newest) return std::nullopt;
  return newest->second;
}

std::vector<fs::path> capture_pages(const fs::path& folder) {
  const std::map<std::size_t, fs::path> pages = numbered_pages(folder);
  if (pages.empty()) {
    throw InvalidValueError("ページ画像 (" + page_file_name(1) +
                            " …) がありません: " + path_to_utf8(folder));
  }
  return in_sequence(pages, folder);
}

std::vector<fs::path> kept_pages(const fs::path& folder) {
  std::map<std::size_t, fs::path> pages = numbered_pages(folder);
  while (!pages.empty() && !whole_page_png(std::prev(pages.end())->second)) {
    pages.erase(std::prev(pages.end()));
  }
  return in_sequence(pages, folder);
}

ContinuedFolder folder_to_continue(const fs::path& output, const fs::path& chosen) {
  if (!chosen.empty()) return ContinuedFolder{chosen, kept_pages(chosen)};
  const std::optional<fs::path> folder = newest_capture_folder(output);
  if (!folder) {
    throw InvalidValueError("続きを撮影するフォルダ (" + std::string(FOLDER_PREFIX) +
                            "…) がありません: " + path_to_utf8(output));
  }
  return ContinuedFolder{*folder, kept_pages(*folder)};
}

}  // namespace folivex
