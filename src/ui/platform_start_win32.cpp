#include <windows.h>

#include <cstdio>

#include "ui/platform_start.h"

namespace folivex {

void choose_gui_platform() {}

void attach_parent_console() {
  // Output already redirected (to a file or a pipe) stays where it goes.
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error != nullptr && error != INVALID_HANDLE_VALUE) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  std::FILE* ignored = nullptr;
  freopen_s(&ignored, "CONOUT$", "w", stderr);
  freopen_s(&ignored, "CONOUT$", "w", stdout);
  SetConsoleOutputCP(CP_UTF8);
}

}  // namespace folivex
