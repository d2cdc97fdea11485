#include "store/csv_record.h"

namespace folivex {
namespace {

bool ends_field(char c) {
  return c == ',' || c == '\r' || c == '\n';
}

}  // namespace

std::vector<std::string> read_first_record(std::string_view text) {
  std::vector<std::string> fields;
  if (text.empty() || text[0] == '\r' || text[0] == '\n') return fields;
  std::size_t i = 0;
  while (true) {
    std::string field;
    if (i < text.size() && text[i] == '"') {
      for (++i; i < text.size(); ++i) {
        if (text[i] != '"') {
          field += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          ++i;  // the closing quote
          break;
        }
      }
    }
    const std::size_t rest = i;
    while (i < text.size() && !ends_field(text[i])) ++i;
    field.append(text.substr(rest, i - rest));
    fields.push_back(std::move(field));
    if (i == text.size() || text[i] != ',') return fields;
    ++i;
  }
}

std::string format_record(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t n = 0; n < fields.size(); ++n) {
    if (n > 0) line += ',';
    const std::string& field = fields[n];
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
      line += field;
      continue;
    }
    line += '"';
    for (const char c : field) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line + "\r\n";
}

}  // namespace folivex
