#include "core/os_error_win32.h"

#include <windows.h>

#include <memory>
#include <string_view>

#include "core/os_error.h"
#include "core/utf8.h"

namespace folivex {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 units");

struct LocalMemoryFree {
  void operator()(wchar_t* text) const { LocalFree(text); }
};

}  // namespace

std::string utf8_from_utf16(std::wstring_view text) {
  return utf8_from_utf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

std::string system_message(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const std::unique_ptr<wchar_t, LocalMemoryFree> owned(buffer);
  std::wstring_view message(buffer, buffer == nullptr ? 0 : length);
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
          message.back() == L'.' || message.back() == L'\u3002')) {
    message.remove_suffix(1);
  }
  return utf8_from_utf16(message);
}

// std::filesystem reports Win32 codes in the system category; errno values in the generic
// category come from the C library's own table, which is ASCII.
std::string os_error_message(const std::error_code& error) {
  if (error.category() == std::system_category()) {
    std::string text = system_message(static_cast<unsigned long>(error.value()));
    if (!text.empty()) return text;
    return "error " + std::to_string(error.value());
  }
  return error.message();
}

}  // namespace folivex
