#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "pdf/document_writer.h"

namespace folivex {

// What the catalogue and the information dictionary say of a document, beside its pages.

inline constexpr const char* PDF_CREATOR = "Folivex";
inline constexpr const char* COVER_PAGE_LABEL = "表紙";

// `text` (UTF-8) as a PDF text string: UTF-16BE after a byte order mark, written in hex so that
// nothing in the text, which may come from another program, can end the string or the
// dictionary around it. A byte that does not start well-formed UTF-8 becomes U+FFFD.
std::string pdf_text_string(std::string_view text);

// `time` as a PDF date string in UTC: "(D:YYYYMMDDHHmmSSZ)".
std::string pdf_date(std::chrono::system_clock::time_point time);

// The catalogue's entries beside /Type and /Pages, each after a blank: the reading direction
// of a right-to-left book and, with a cover, the page labels. Empty when there is neither.
std::string catalogue_entries(const DocumentInfo& info, bool cover);

// The information dictionary, or empty when `info` has nothing for one.
std::string info_dictionary(const DocumentInfo& info);

}  // namespace folivex
