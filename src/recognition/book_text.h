#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/replacement_file.h"
#include "recognition/page_text.h"

namespace folivex {

// The book's text in reading order: each page's text (page_text) ending in a line feed, the
// pages separated by form feeds; a page without text adds nothing but its separator.
std::string book_text(const std::vector<std::optional<PageText>>& pages);

// The text file of a document: its name with ".txt" ("cap_output (2).txt").
std::filesystem::path book_text_path(const std::filesystem::path& document);

// The text file that goes with a document, so that the text beside a PDF is always that PDF's.
// Its text is written before the document is published, and published under the document's
// name once that is known (a held PDF goes beside under a numbered name). Its failures never
// cost the document: they are given back for a warning.
class BookTextFile {
 public:
  // With `pages`, writes book_text(pages) as UTF-8 to a temporary file beside `document`;
  // without, the document has no text.
  BookTextFile(const std::filesystem::path& document,
               const std::optional<std::vector<std::optional<PageText>>>& pages);

  // Once the document is published as `published`, in the folder of `document`: publishes the
  // text as book_text_path(published) with one rename, or, without text, removes a file of that
  // name that an earlier document left. Gives why the text file could not be written, replaced
  // or removed, in the user's words; nothing when all went well.
  std::optional<std::string> publish(const std::filesystem::path& published);

 private:
  std::optional<ReplacementFile> _file;
  std::optional<std::string> _failure;
};

}  // namespace folivex
