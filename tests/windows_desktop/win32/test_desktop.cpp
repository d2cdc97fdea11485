#include "windows_desktop/win32/test_desktop.h"

#include <chrono>
#include <stdexcept>

#include "windows_desktop/win32/dib_format.h"
#include "windows_desktop/win32/input_report.h"

namespace folivex::test_support {
namespace {

constexpr auto PATIENCE = std::chrono::seconds(10);
constexpr const wchar_t* WINDOW_CLASS = L"FolivexTestWindowHere";

void serve_messages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void register_class(WNDPROC procedure) {
  static const bool registered = [&] {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    window_class.lpszClassName = WINDOW_CLASS;
    return RegisterClassW(&window_class) != 0;
  }();
  if (!registered) throw std::runtime_error("cannot register the test window class");
}

std::wstring folder_of(const std::wstring& path) {
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

}  // namespace

bool wait_until(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  for (;;) {
    serve_messages();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

std::uint64_t handle_of(HWND window) {
  return reinterpret_cast<std::uintptr_t>(window);
}

std::wstring own_executable() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

TestWindow::TestWindow(const WindowOptions& options) : _pixel(options.pixel) {
  register_class(on_message);
  _hwnd = CreateWindowExW(options.extended_style, WINDOW_CLASS, options.title.c_str(),
                          options.style, options.x, options.y, options.width, options.height,
                          nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (_hwnd == nullptr) throw std::runtime_error("cannot create a test window");
  if (options.show >= 0) {
    ShowWindow(_hwnd, options.show);
    UpdateWindow(_hwnd);
  }
  serve_messages();
}

TestWindow::~TestWindow() {
  destroy();
}

void TestWindow::destroy() {
  if (_hwnd != nullptr) DestroyWindow(_hwnd);
  _hwnd = nullptr;
  serve_messages();
}

LRESULT CALLBACK TestWindow::on_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr) {
    if (const std::string line = describe_input(window, message, wparam, lparam); !line.empty()) {
      self->_reports.push_back(line);
    }
    if (message == WM_PAINT && self->_pixel) {
      self->paint();
      return 0;
    }
    if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void TestWindow::paint() {
  RECT client;
  GetClientRect(_hwnd, &client);
  const int width = client.right;
  const int height = client.bottom;
  if (_pixels.size() != static_cast<std::size_t>(width) * height) {
    _pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        _pixels[static_cast<std::size_t>(y) * width + x] = _pixel(x, y);
    }
  }
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(_hwnd, &paint);
  const BITMAPINFO format = top_down_bgrx(width, height);
  SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, _pixels.data(), &format,
                    DIB_RGB_COLORS);
  EndPaint(_hwnd, &paint);
  _painted = true;
}

std::wstring OtherProcessWindow::executable() {
  return folder_of(own_executable()) + L"folivex_test_window.exe";
}

OtherProcessWindow::OtherProcessWindow(const std::wstring& title, const std::wstring& show, int x,
                                       int y, int width, int height) {
  start(L"\"" + title + L"\" " + show + L" " + std::to_wstring(x) + L" " + std::to_wstring(y) +
        L" " + std::to_wstring(width) + L" " + std::to_wstring(height));
}

OtherProcessWindow::OtherProcessWindow(const BookViewer& book) {
  std::wstring pages;
  for (const std::wstring& file : book.page_files) pages += L" \"" + file + L"\"";
  if (pages.empty()) pages = L" " + std::to_wstring(book.pages);
  start(L"book \"" + book.title + L"\" " + std::to_wstring(book.x) + L" " +
        std::to_wstring(book.y) + pages);
}

void OtherProcessWindow::start(const std::wstring& arguments) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE child_output = nullptr;
  if (!CreatePipe(&_output, &child_output, &inheritable, 0)) {
    throw std::runtime_error("cannot create a pipe");
  }
  SetHandleInformation(_output, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = child_output;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::wstring command = L"\"" + executable() + L"\" " + arguments;
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &_process);
  CloseHandle(child_output);  // the pipe ends when the child's copy goes
  if (!started) {
    CloseHandle(_output);
    throw std::runtime_error("cannot start folivex_test_window.exe");
  }
  _reader = std::thread([this] { read_reports(); });
  bool shown = false;
  for (std::optional<std::string> line = next_report(); line && !shown; line = next_report()) {
    shown = *line == "shown";
    if (!shown) _start_reports.push_back(*line);
  }
  if (!shown || _start_reports.front().rfind("window ", 0) != 0) {
    close();
    throw std::runtime_error("the second process did not show its window");
  }
  _hwnd = reinterpret_cast<HWND>(
      static_cast<std::uintptr_t>(std::stoull(_start_reports.front().substr(7))));
}

OtherProcessWindow::~OtherProcessWindow() {
  close();
}

void OtherProcessWindow::read_reports() {
  std::string pending;
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(_output, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    pending.append(buffer, got);
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pending.erase(0, end + 1);
      const std::lock_guard lock(_mutex);
      _lines.push_back(std::move(line));
      _arrived.notify_all();
    }
  }
  const std::lock_guard lock(_mutex);
  _ended = true;
  _arrived.notify_all();
}

std::optional<std::string> OtherProcessWindow::next_report() {
  std::unique_lock lock(_mutex);
  if (!_arrived.wait_for(lock, PATIENCE, [&] { return !_lines.empty() || _ended; }) ||
      _lines.empty()) {
    return std::nullopt;
  }
  std::string line = std::move(_lines.front());
  _lines.pop_front();
  return line;
}

bool OtherProcessWindow::wait_for_report(const std::string& line) {
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::optional<std::string> next = next_report();
    if (!next) return false;
    if (*next == line) return true;
  }
  return false;
}

void OtherProcessWindow::close() {
  if (_process.hProcess == nullptr) return;
  if (_hwnd != nullptr) PostMessageW(_hwnd, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(_process.hProcess, 10'000) != WAIT_OBJECT_0) {
    TerminateProcess(_process.hProcess, 1);
    WaitForSingleObject(_process.hProcess, INFINITE);
  }
  if (_reader.joinable()) _reader.join();
  CloseHandle(_output);
  CloseHandle(_process.hThread);
  CloseHandle(_process.hProcess);
  _process = {};
  _hwnd = nullptr;
}

}  // namespace folivex::test_support
