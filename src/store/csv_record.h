#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace folivex {

// The fields of the first record of CSV text, read more leniently than RFC 4180:
// - the record ends at the first CR or LF outside quotes, or at the end of the text;
// - a field whose first character is a double quote runs to the next lone double quote,
//   a pair standing for one; the end of the text inside it ends field and record;
// - characters after the closing quote, up to the next comma or line end, are appended;
// - a double quote anywhere else is an ordinary character; nothing is trimmed;
// - empty text or an empty first line gives no fields.
std::vector<std::string> read_first_record(std::string_view text);

// One record ended by CR LF. A field holding a comma, a double quote, CR or LF is quoted
// with its double quotes doubled (RFC 4180); every other field is written as it is.
std::string format_record(const std::vector<std::string>& fields);

}  // namespace folivex
