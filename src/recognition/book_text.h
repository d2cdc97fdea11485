#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "recognition/page_text.h"

namespace folivex {

// The book's text in reading order: each page's text (page_text) ending in a line feed, the
// pages separated by form feeds; a page without text adds nothing but its separator.
std::string book_text(const std::vector<std::optional<PageText>>& pages);

// Writes book_text(pages) as UTF-8 to `destination` and publishes it with one rename.
// Throws FileSystemError and leaves `destination` as it was.
void publish_book_text(const std::filesystem::path& destination,
                       const std::vector<std::optional<PageText>>& pages);

}  // namespace folivex
