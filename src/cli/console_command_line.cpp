#include "cli/console_command_line.h"

namespace folivex {
namespace {

bool is_blank(wchar_t c) {
  return c == L' ' || c == L'\t';
}

}  // namespace

std::wstring arguments_after_program(std::wstring_view command_line) {
  std::size_t at = 0;
  if (!command_line.empty() && command_line[0] == L'"') {
    const std::size_t closing = command_line.find(L'"', 1);
    at = closing == std::wstring_view::npos ? command_line.size() : closing + 1;
  }
  while (at < command_line.size() && !is_blank(command_line[at])) ++at;
  while (at < command_line.size() && is_blank(command_line[at])) ++at;
  return std::wstring(command_line.substr(at));
}

std::wstring command_line_for(std::wstring_view program, std::wstring_view arguments) {
  std::wstring line = L"\"" + std::wstring(program) + L"\"";
  if (!arguments.empty()) line += L" " + std::wstring(arguments);
  return line;
}

}  // namespace folivex
