#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace folivex::test_support {

// Waits up to 10 s for `condition`, serving this thread's windows meanwhile; true when it came
// true.
bool wait_until(const std::function<bool()>& condition);

std::uint64_t handle_of(HWND window);
// The executable of this process and the folder it is in.
std::wstring own_executable();

struct WindowOptions {
  std::wstring title;
  int x = 100;
  int y = 100;
  int width = 200;
  int height = 150;
  DWORD style = WS_OVERLAPPEDWINDOW;
  DWORD extended_style = 0;
  int show = SW_SHOWNORMAL;  // -1: never shown
  // When set, the client area shows pixel(x, y) = 0x00RRGGBB.
  std::function<std::uint32_t(int, int)> pixel;
};

// A top-level window of this process, on the test's thread. Records the keys and clicks it
// receives as input_report.h describes them; they arrive while the thread serves messages
// (wait_until).
class TestWindow {
 public:
  explicit TestWindow(const WindowOptions& options);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND hwnd() const { return _hwnd; }
  std::uint64_t handle() const { return handle_of(_hwnd); }
  const std::vector<std::string>& reports() const { return _reports; }
  bool painted() const { return _painted; }
  void destroy();

 private:
  static LRESULT CALLBACK on_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void paint();

  HWND _hwnd = nullptr;
  std::function<std::uint32_t(int, int)> _pixel;
  std::vector<std::uint32_t> _pixels;  // the client area's pixels, made on the first paint
  bool _painted = false;
  std::vector<std::string> _reports;
};

// The book viewer of folivex_test_window (test_book.h): `pages` pages, its window at (x, y);
// or, when `page_files` names them, those .bmp pictures as its pages.
struct BookViewer {
  std::wstring title;
  int x = 100;
  int y = 100;
  int pages = 1;
  std::vector<std::wstring> page_files;
};

// A window in a second process (folivex_test_window.exe beside the test executable), which
// reports what it receives on its standard output. The destructor closes it and ends the process.
class OtherProcessWindow {
 public:
  // `show`: normal, minimised, maximised or hidden.
  explicit OtherProcessWindow(const std::wstring& title, const std::wstring& show = L"normal",
                              int x = 300, int y = 200, int width = 240, int height = 180);
  explicit OtherProcessWindow(const BookViewer& book);
  ~OtherProcessWindow();
  OtherProcessWindow(const OtherProcessWindow&) = delete;
  OtherProcessWindow& operator=(const OtherProcessWindow&) = delete;

  HWND hwnd() const { return _hwnd; }
  std::uint64_t handle() const { return handle_of(_hwnd); }
  std::uint32_t process_id() const { return _process.dwProcessId; }
  static std::wstring executable();
  // The lines the window reported before "shown", "window <handle>" first.
  const std::vector<std::string>& start_reports() const { return _start_reports; }
  // The next line the window reports, waiting up to 10 s; nullopt when none comes.
  std::optional<std::string> next_report();
  // Skips reports until `line` comes; false when it does not within 10 s.
  bool wait_for_report(const std::string& line);
  // Closes the window and waits for the process to end.
  void close();

 private:
  void start(const std::wstring& arguments);
  void read_reports();

  PROCESS_INFORMATION _process{};
  HANDLE _output = nullptr;
  HWND _hwnd = nullptr;
  std::mutex _mutex;
  std::condition_variable _arrived;
  std::deque<std::string> _lines;
  bool _ended = false;
  std::thread _reader;
  std::vector<std::string> _start_reports;
};

}  // namespace folivex::test_support
