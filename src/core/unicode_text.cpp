#include "core/unicode_text.h"

#include <QChar>
#include <QList>
#include <QString>

namespace folivex {

std::vector<char32_t> code_points(std::string_view utf8) {
  const QList<uint> ucs4 = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toUcs4();
  return std::vector<char32_t>(ucs4.begin(), ucs4.end());
}

bool is_white_space(char32_t c) {
  return QChar::isSpace(c);
}

int decimal_digit_value(char32_t c) {
  return QChar::category(c) == QChar::Number_DecimalDigit ? QChar::digitValue(c) : -1;
}

}  // namespace folivex
