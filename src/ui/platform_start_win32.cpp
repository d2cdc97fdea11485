#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "ui/platform_start.h"

namespace folivex {
namespace {

// The console's code page before UTF-8 was set for the program's messages, given back at exit
// so that the user's console stays as it was.
UINT original_code_page = 0;

void restore_code_page() {
  SetConsoleOutputCP(original_code_page);
}

}  // namespace

void choose_gui_platform() {}

void attach_parent_console() {
  // Output already redirected (to a file, a pipe, or the handles of folivex.com) stays where it
  // goes.
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error != nullptr && error != INVALID_HANDLE_VALUE) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  std::FILE* ignored = nullptr;
  freopen_s(&ignored, "CONOUT$", "w", stderr);
  freopen_s(&ignored, "CONOUT$", "w", stdout);
  original_code_page = GetConsoleOutputCP();
  SetConsoleOutputCP(CP_UTF8);
  std::atexit(restore_code_page);
}

}  // namespace folivex
