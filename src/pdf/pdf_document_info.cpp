#include "pdf/pdf_document_info.h"

#include <cstdint>
#include <cstdio>

#include "core/utf8.h"

namespace folivex {
namespace {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

void append_unit(std::string& out, std::uint16_t unit) {
  constexpr const char* HEX = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += HEX[(unit >> shift) & 0xF];
}

}  // namespace

std::string pdf_text_string(std::string_view text) {
  std::string out = "<FEFF";
  while (!text.empty()) {
    const Utf8Sequence sequence = decode_utf8(text);
    const char32_t code_point = sequence.length == 0 ? REPLACEMENT_CHARACTER : sequence.code_point;
    text.remove_prefix(sequence.length == 0 ? 1 : sequence.length);
    if (code_point < 0x10000) {
      append_unit(out, std::uint16_t(code_point));
    } else {
      const char32_t offset = code_point - 0x10000;
      append_unit(out, std::uint16_t(0xD800 + (offset >> 10)));
      append_unit(out, std::uint16_t(0xDC00 + (offset & 0x3FF)));
    }
  }
  return out + ">";
}

std::string pdf_date(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const sys_seconds seconds = floor<std::chrono::seconds>(time);
  const sys_days day = floor<days>(seconds);
  const year_month_day date(day);
  const hh_mm_ss<std::chrono::seconds> clock(seconds - day);
  char text[96];
  std::snprintf(text, sizeof text, "(D:%04d%02u%02u%02d%02d%02dZ)", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                int(clock.minutes().count()), int(clock.seconds().count()));
  return text;
}

std::string catalogue_entries(const DocumentInfo& info, bool cover) {
  std::string entries;
  if (info.right_to_left) entries += " /ViewerPreferences << /Direction /R2L >>";
  // The cover takes a label of its own, so that page 1 in a viewer is cap_0001.png.
  if (cover) {
    entries += " /PageLabels << /Nums [0 << /P " + pdf_text_string(COVER_PAGE_LABEL) +
               " >> 1 << /S /D >>] >>";
  }
  return entries;
}

std::string info_dictionary(const DocumentInfo& info) {
  if (info.title.empty() && !info.created) return {};
  std::string dictionary = "<<";
  if (!info.title.empty()) dictionary += " /Title " + pdf_text_string(info.title);
  dictionary += " /Creator " + pdf_text_string(PDF_CREATOR);
  if (info.created) dictionary += " /CreationDate " + pdf_date(*info.created);
  return dictionary + " >>";
}

}  // namespace folivex
