#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "core/cancel_signal.h"
#include "core/models.h"

namespace folivex {

struct PageText;

// The recognised text of the document's page `page_index` (0 is the first page: the cover when
// there is one), or nothing for a page without text. A writer asks for each page once, in page
// order, while it writes that page, so that one page's text is held at a time.
using PageTextSource = std::function<std::optional<PageText>(std::size_t page_index)>;

// Publishes image files as one document at `destination`. Gives where it was published:
// `destination`, or a numbered name beside it when another program holds `destination` open
// (ReplacementFile::commit_or_beside); nothing when `cancel` was found set; throws Error on
// failure. Pages show at the size the images had on a screen of `screen_dpi` pixels per inch;
// `text`, when given, lays each page's recognised text invisibly over its image.
class DocumentWriter {
 public:
  virtual ~DocumentWriter() = default;
  virtual std::optional<std::filesystem::path> write(
      const std::filesystem::path& destination, const std::vector<std::filesystem::path>& files,
      const std::optional<std::filesystem::path>& cover = std::nullopt,
      const CancelSignal* cancel = nullptr, double screen_dpi = DEFAULT_SCREEN_DPI,
      const PageTextSource& text = {}) = 0;
};

}  // namespace folivex
