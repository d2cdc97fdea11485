#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace folivex {

// The folders that runs make in the output folder for their page files, and those files.

// "cap_0001.png" for 1: the file of a run's page `number`, counted from 1.
std::string page_file_name(std::size_t number);

// A new folder "captures_<local time>_<n>" in `output`, which must exist; a second run in the
// same second gets the next n. Throws FileSystemError.
std::filesystem::path create_capture_folder(const std::filesystem::path& output);

// The capture folder in `output` that was made last, by the time and number in its name;
// nothing when there is none.
std::optional<std::filesystem::path> newest_capture_folder(const std::filesystem::path& output);

// The capture folder's pages "cap_0001.png", "cap_0002.png", … in order. Throws Error when
// there is none or a number is missing.
std::vector<std::filesystem::path> capture_pages(const std::filesystem::path& folder);

// The pages a continued run adds to: those of capture_pages up to the last that is a whole PNG.
// Page files after it (cut short by a full disk or a copy that stopped) are left out, to be
// replaced by the new pages; none is also an answer. Throws Error when a number is missing
// before it.
std::vector<std::filesystem::path> kept_pages(const std::filesystem::path& folder);

// A capture folder that a run adds to, and the pages it keeps.
struct ContinuedFolder {
  std::filesystem::path folder;
  std::vector<std::filesystem::path> pages;  // kept_pages
};

// `chosen` and its kept pages, or when it is empty the newest capture folder in `output` and
// its. Throws InvalidValueError when there is none, FileSystemError when `chosen` cannot be
// read.
ContinuedFolder folder_to_continue(const std::filesystem::path& output,
                                   const std::filesystem::path& chosen = {});

}  // namespace folivex
