// A window in a process of its own for the tests: folivex_test_window <title> <show> <x> <y>
// <width> <height>, with <show> one of normal, minimised, maximised, hidden. Writes
// "window <handle>" once the window exists, "shown" once it is shown, then one line for each key
// and click it receives (input_report.h), and ends when the window is closed.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "windows_desktop/win32/input_report.h"

namespace {

void report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

LRESULT CALLBACK on_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (const std::string line = folivex::testing::describe_input(window, message, wparam, lparam);
      !line.empty()) {
    report(line);
  }
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wparam, lparam);
}

int show_command(const wchar_t* name) {
  if (std::wcscmp(name, L"minimised") == 0) return SW_SHOWMINIMIZED;
  if (std::wcscmp(name, L"maximised") == 0) return SW_SHOWMAXIMIZED;
  if (std::wcscmp(name, L"hidden") == 0) return SW_HIDE;
  return SW_SHOWNORMAL;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr || count != 7) {
    std::fprintf(stderr, "usage: folivex_test_window title show x y width height\n");
    return 2;
  }
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = on_message;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  window_class.lpszClassName = L"FolivexTestWindow";
  RegisterClassW(&window_class);
  const HWND window =
      CreateWindowExW(0, window_class.lpszClassName, args[1], WS_OVERLAPPEDWINDOW,
                      std::wcstol(args[3], nullptr, 10), std::wcstol(args[4], nullptr, 10),
                      std::wcstol(args[5], nullptr, 10), std::wcstol(args[6], nullptr, 10), nullptr,
                      nullptr, window_class.hInstance, nullptr);
  if (window == nullptr) return 1;
  report("window " + std::to_string(reinterpret_cast<std::uintptr_t>(window)));
  ShowWindow(window, show_command(args[2]));
  UpdateWindow(window);
  report("shown");
  LocalFree(args);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
