#include "core/os_error.h"

#include <windows.h>

#include <memory>
#include <string_view>

namespace folivex {
namespace {

struct LocalMemoryFree {
  void operator()(wchar_t* text) const { LocalFree(text); }
};

std::string utf8_of(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

// The system's message for a Win32 error code in UTF-16, without its closing line break and
// full stop; empty when it has none.
std::string system_message(DWORD code) {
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
  return utf8_of(message);
}

}  // namespace

// std::filesystem reports Win32 codes in the system category; errno values in the generic
// category come from the C library's own table, which is ASCII.
std::string os_error_message(const std::error_code& error) {
  if (error.category() == std::system_category()) {
    std::string text = system_message(static_cast<DWORD>(error.value()));
    if (!text.empty()) return text;
    return "error " + std::to_string(error.value());
  }
  return error.message();
}

}  // namespace folivex
