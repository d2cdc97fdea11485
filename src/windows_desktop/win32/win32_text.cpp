#include "windows_desktop/win32/win32_text.h"

#include <windows.h>

namespace folivex {

PlatformError last_error(const std::string& call) {
  const DWORD code = GetLastError();
  const std::string message = system_message(code);
  std::string text = call + " が失敗しました";
  if (!message.empty()) text += ": " + message;
  return PlatformError(text + "（エラー " + std::to_string(code) + "）");
}

}  // namespace folivex
