#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/cancel_signal.h"
#include "core/models.h"

namespace folivex {

struct PageText;

// The recognised text of the document's page `page_index` (0 is the first page: the cover when
// there is one), or nothing for a page without text. A writer asks for each page once, in page
// order, while it writes that page, so that one page's text is held at a time.
using PageTextSource = std::function<std::optional<PageText>(std::size_t page_index)>;

// What a document says about itself beside its pages. The default says nothing: no information
// dictionary, and a reading direction that viewers take as left to right.
struct DocumentInfo {
  // UTF-8, as the captured window showed it; empty for none.
  std::string title;
  // The book's pages are read from right to left: viewers show its spreads right page first.
  bool right_to_left = false;
  // When the document was made; with neither this nor a title there is no information
  // dictionary.
  std::optional<std::chrono::system_clock::time_point> created;
};

// Publishes image files as one document at `destination`. Gives where it was published:
// `destination`, or a numbered name beside it when another program holds `destination` open
// (ReplacementFile::commit_or_beside); nothing when `cancel` was found set; throws Error on
// failure. Pages show at the size the images had on a screen of `screen_dpi` pixels per inch;
// `text`, when given, lays each page's recognised text invisibly over its image; `info` is
// what the document says about itself. A cover is labelled "表紙" and the pages after it count
// from 1.
class DocumentWriter {
 public:
  virtual ~DocumentWriter() = default;
  virtual std::optional<std::filesystem::path> write(
      const std::filesystem::path& destination, const std::vector<std::filesystem::path>& files,
      const std::optional<std::filesystem::path>& cover = std::nullopt,
      const CancelSignal* cancel = nullptr, double screen_dpi = DEFAULT_SCREEN_DPI,
      const PageTextSource& text = {}, const DocumentInfo& info = {}) = 0;
};

}  // namespace folivex
