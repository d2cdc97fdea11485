#include "windows_desktop/text_case.h"

#include <QChar>

#include "core/utf8.h"

namespace folivex {

std::string lower_case(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t at = 0;
  while (at < utf8.size()) {
    const Utf8Sequence decoded = decode_utf8(utf8.substr(at));
    if (decoded.length == 0) {
      out += utf8[at++];
      continue;
    }
    append_utf8(out, QChar::toLower(decoded.code_point));
    at += decoded.length;
  }
  return out;
}

}  // namespace folivex
