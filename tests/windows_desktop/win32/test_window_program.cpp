// A window in a process of its own for the tests.
//
//   folivex_test_window <title> <show> <x> <y> <width> <height>
// with <show> one of normal, minimised, maximised, hidden. Writes "window <handle>" once the
// window exists, "shown" once it is shown, then one line for each key and click it receives
// (input_report.h), and ends when the window is closed.
//
//   folivex_test_window book <title> <x> <y> <pages>
// A book viewer (test_book.h): shows page 1, turns to the next page on Right and on a click of
// its button "次へ", to the previous one on Left. Writes "window <handle>", "page_area <left>
// <top> <right> <bottom>" and "button <x> <y>" (its centre) in screen pixels, "shown", and
// "page <n>" whenever it has drawn page n.
//
//   folivex_test_window book <title> <x> <y> <page.bmp>...
// The same viewer showing the given pictures as its pages (all of one size) instead of
// test_book.h's, for pages of known text.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "windows_desktop/win32/dib_format.h"
#include "windows_desktop/win32/input_report.h"
#include "windows_desktop/win32/test_book.h"

namespace {

using folivex::test_support::BUTTON_HEIGHT;
using folivex::test_support::BUTTON_TOP;
using folivex::test_support::BUTTON_WIDTH;
using folivex::test_support::PAGE_HEIGHT;
using folivex::test_support::PAGE_WIDTH;
using folivex::test_support::top_down_bgrx;

constexpr int NEXT_BUTTON_ID = 1;

void report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

LRESULT CALLBACK on_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (const std::string line =
          folivex::test_support::describe_input(window, message, wparam, lparam);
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

int serve_messages() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

int plain_window(wchar_t** args) {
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
  return serve_messages();
}

// One page's pixels, 0x00RRGGBB, in top-down rows.
struct Picture {
  int width = PAGE_WIDTH;
  int height = PAGE_HEIGHT;
  std::vector<std::uint32_t> pixels;
};

// The book's state: the one viewer window of the process, on its one thread.
struct Book {
  int pages = 1;
  int page = 1;
  int drawn = 0;                  // the page last reported as drawn
  std::vector<Picture> pictures;  // the pages given as files; none: test_book.h's pages
};
Book book;

Picture drawn_page(int page) {
  Picture picture;
  picture.pixels.resize(static_cast<std::size_t>(PAGE_WIDTH) * PAGE_HEIGHT);
  for (int y = 0; y < PAGE_HEIGHT; ++y) {
    for (int x = 0; x < PAGE_WIDTH; ++x) {
      picture.pixels[static_cast<std::size_t>(y) * PAGE_WIDTH + static_cast<std::size_t>(x)] =
          folivex::test_support::book_pixel(page, x, y);
    }
  }
  return picture;
}

// The pixels of a .bmp file; nullopt when it cannot be read.
std::optional<Picture> loaded_page(const wchar_t* file) {
  const auto bitmap = static_cast<HBITMAP>(
      LoadImageW(nullptr, file, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  if (bitmap == nullptr) return std::nullopt;
  BITMAP size{};
  GetObjectW(bitmap, sizeof(size), &size);
  Picture picture{size.bmWidth, size.bmHeight, {}};
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  BITMAPINFO info = top_down_bgrx(picture.width, picture.height);
  const HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(picture.height),
                             picture.pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);
  if (rows != picture.height) return std::nullopt;
  return picture;
}

void show_page(HWND window, int page) {
  book.page = std::clamp(page, 1, book.pages);
  InvalidateRect(window, nullptr, FALSE);
}

void paint_page(HWND window) {
  PAINTSTRUCT paint;
  const HDC context = BeginPaint(window, &paint);
  const Picture drawn = book.pictures.empty()
                            ? drawn_page(book.page)
                            : book.pictures[static_cast<std::size_t>(book.page - 1)];
  BITMAPINFO info = top_down_bgrx(drawn.width, drawn.height);
  SetDIBitsToDevice(context, 0, 0, static_cast<DWORD>(drawn.width),
                    static_cast<DWORD>(drawn.height), 0, 0, 0, static_cast<UINT>(drawn.height),
                    drawn.pixels.data(), &info, DIB_RGB_COLORS);
  EndPaint(window, &paint);
  if (book.drawn != book.page) {
    book.drawn = book.page;
    report("page " + std::to_string(book.page));
  }
}

LRESULT CALLBACK on_book_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      paint_page(window);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wparam) == NEXT_BUTTON_ID && HIWORD(wparam) == BN_CLICKED) {
        show_page(window, book.page + 1);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

// args: book title x y, then the number of pages or the page files.
int book_window(wchar_t** args, int count) {
  const bool files = count > 6 || std::wcsstr(args[5], L".bmp") != nullptr;
  for (int file = 5; files && file < count; ++file) {
    std::optional<Picture> picture = loaded_page(args[file]);
    if (!picture) {
      std::fprintf(stderr, "folivex_test_window: cannot read page %d\n", file - 4);
      return 1;
    }
    book.pictures.push_back(std::move(*picture));
  }
  book.pages = files ? static_cast<int>(book.pictures.size())
                     : std::max(1, static_cast<int>(std::wcstol(args[5], nullptr, 10)));
  const int page_width = book.pictures.empty() ? PAGE_WIDTH : book.pictures[0].width;
  const int page_height = book.pictures.empty() ? PAGE_HEIGHT : book.pictures[0].height;
  const int button_top = page_height + (BUTTON_TOP - PAGE_HEIGHT);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = on_book_message;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  window_class.lpszClassName = L"FolivexTestBook";
  RegisterClassW(&window_class);
  // The outer size that gives the client area room for the page and the button below it.
  RECT outer{0, 0, page_width, button_top + BUTTON_HEIGHT + 10};
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  AdjustWindowRect(&outer, style, FALSE);
  const HWND window = CreateWindowExW(
      0, window_class.lpszClassName, args[2], style, std::wcstol(args[3], nullptr, 10),
      std::wcstol(args[4], nullptr, 10), outer.right - outer.left, outer.bottom - outer.top,
      nullptr, nullptr, window_class.hInstance, nullptr);
  if (window == nullptr) return 1;
  const int button_left = (page_width - BUTTON_WIDTH) / 2;
  CreateWindowExW(0, L"BUTTON", L"次へ", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, button_left,
                  button_top, BUTTON_WIDTH, BUTTON_HEIGHT, window,
                  reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(NEXT_BUTTON_ID)),
                  window_class.hInstance, nullptr);
  report("window " + std::to_string(reinterpret_cast<std::uintptr_t>(window)));
  POINT page_origin{0, 0};
  ClientToScreen(window, &page_origin);
  report("page_area " + std::to_string(page_origin.x) + " " + std::to_string(page_origin.y) + " " +
         std::to_string(page_origin.x + page_width) + " " +
         std::to_string(page_origin.y + page_height));
  report("button " + std::to_string(page_origin.x + button_left + BUTTON_WIDTH / 2) + " " +
         std::to_string(page_origin.y + button_top + BUTTON_HEIGHT / 2));
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  report("shown");
  // Arrow keys turn pages whichever of the window's controls has the focus.
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_KEYDOWN &&
        (message.wParam == VK_RIGHT || message.wParam == VK_LEFT)) {
      show_page(window, book.page + (message.wParam == VK_RIGHT ? 1 : -1));
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  int status = 2;
  if (args != nullptr && count >= 6 && std::wcscmp(args[1], L"book") == 0) {
    status = book_window(args, count);
  } else if (args != nullptr && count == 7) {
    status = plain_window(args);
  } else {
    std::fprintf(stderr,
                 "usage: folivex_test_window title show x y width height\n"
                 "       folivex_test_window book title x y pages\n"
                 "       folivex_test_window book title x y page.bmp...\n");
  }
  LocalFree(args);
  return status;
}
