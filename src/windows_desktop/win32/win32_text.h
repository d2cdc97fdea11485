#pragma once

#include <string>

#include "core/os_error_win32.h"
#include "windows_desktop/platform_error.h"

namespace folivex {

// A PlatformError "<call> が失敗しました: <the system's message>（エラー <code>）" for
// GetLastError().
PlatformError last_error(const std::string& call);

}  // namespace folivex
