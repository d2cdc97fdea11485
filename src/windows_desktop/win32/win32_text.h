#pragma once

#include <string>
#include <string_view>

#include "windows_desktop/platform_error.h"

namespace folivex {

// UTF-16 as Windows gives it, as UTF-8. Nothing is lost: an unpaired surrogate becomes its
// generalized UTF-8 form (ED A0 80 for U+D800), which the settings writer rejects later.
std::string utf8_from_utf16(std::wstring_view text);

// A PlatformError "<call> が失敗しました: <the system's message>（エラー <code>）" for
// GetLastError().
PlatformError last_error(const std::string& call);

}  // namespace folivex
