#pragma once

#include <string>
#include <string_view>

#include "recognition/page_text.h"

namespace folivex {

// PageText as bytes, for passing it between processes: counts and numbers as decimal text,
// each word's text preceded by its length in bytes, so any bytes survive.
std::string encode_page_text(const PageText& page);

// The PageText that encode_page_text gave `bytes`; throws InvalidValueError if they are not
// such a record, whole and nothing after it.
PageText decode_page_text(std::string_view bytes);

}  // namespace folivex
