#pragma once

// Windows only, beside os_error_win32.cpp: the system's messages for Win32 error codes, which
// the Win32 desktop code shares with os_error_message.

#include <string>
#include <string_view>

namespace folivex {

// The system's message for a Win32 error code as UTF-8, without its closing line break and full
// stop; empty when it has none.
std::string system_message(unsigned long code);

// Windows' UTF-16 as UTF-8; an unpaired surrogate becomes its generalized form.
std::string utf8_from_utf16(std::wstring_view text);

}  // namespace folivex
