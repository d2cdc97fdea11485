#include "windows_desktop/win32/win32_window_functions.h"

#include <windows.h>

#include <algorithm>
#include <exception>

#include "windows_desktop/win32/win32_text.h"

namespace folivex {
namespace {

HWND to_hwnd(std::uint64_t hwnd) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(hwnd));
}

std::uint64_t from_hwnd(HWND hwnd) {
  return reinterpret_cast<std::uintptr_t>(hwnd);
}

HANDLE to_handle(ProcessHandle process) {
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(process));
}

struct Enumeration {
  std::vector<std::uint64_t> windows;
  std::exception_ptr failure;
};

// No exception may cross user32's frames: a failure stops the enumeration and is rethrown.
BOOL CALLBACK collect_window(HWND hwnd, LPARAM enumeration_address) {
  auto& enumeration = *reinterpret_cast<Enumeration*>(enumeration_address);
  try {
    enumeration.windows.push_back(from_hwnd(hwnd));
    return TRUE;
  } catch (...) {
    enumeration.failure = std::current_exception();
    return FALSE;
  }
}

}  // namespace

bool Win32WindowFunctions::is_window(std::uint64_t hwnd) {
  return IsWindow(to_hwnd(hwnd)) != FALSE;
}

bool Win32WindowFunctions::is_iconic(std::uint64_t hwnd) {
  return IsIconic(to_hwnd(hwnd)) != FALSE;
}

void Win32WindowFunctions::show_window_restore(std::uint64_t hwnd) {
  ShowWindow(to_hwnd(hwnd), SW_RESTORE);
}

void Win32WindowFunctions::set_foreground_window(std::uint64_t hwnd) {
  SetForegroundWindow(to_hwnd(hwnd));
  // Windows puts the new foreground window on top, Wine's virtual desktop does not: there the
  // program's own window, centred over the target at 150 %, would stay in the captured pages.
  // Posted to the window's thread, so that a target that does not answer cannot hold the run.
  SetWindowPos(to_hwnd(hwnd), HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
}

std::uint64_t Win32WindowFunctions::get_foreground_window() {
  return from_hwnd(GetForegroundWindow());
}

std::vector<std::uint64_t> Win32WindowFunctions::enum_windows() {
  Enumeration enumeration;
  const BOOL completed = EnumWindows(collect_window, reinterpret_cast<LPARAM>(&enumeration));
  if (enumeration.failure) std::rethrow_exception(enumeration.failure);
  if (!completed) throw last_error("EnumWindows");
  return std::move(enumeration.windows);
}

bool Win32WindowFunctions::is_window_visible(std::uint64_t hwnd) {
  return IsWindowVisible(to_hwnd(hwnd)) != FALSE;
}

std::string Win32WindowFunctions::get_window_text(std::uint64_t hwnd) {
  const HWND window = to_hwnd(hwnd);
  // The length is an upper bound; a title that grew between the two calls fills the buffer, and
  // is read again with room for the new length.
  for (int length = GetWindowTextLengthW(window);;) {
    std::wstring title(static_cast<std::size_t>(length) + 2, L'\0');
    const int copied = GetWindowTextW(window, title.data(), length + 2);
    if (copied <= length) {
      title.resize(static_cast<std::size_t>(std::max(copied, 0)));
      return utf8_from_utf16(title);
    }
    length = std::max(GetWindowTextLengthW(window), copied);
  }
}

bool Win32WindowFunctions::is_excluded_from_capture(std::uint64_t hwnd) {
  DWORD affinity = WDA_NONE;
  return GetWindowDisplayAffinity(to_hwnd(hwnd), &affinity) != FALSE && affinity != WDA_NONE;
}

std::optional<ScreenArea> Win32WindowFunctions::get_client_area(std::uint64_t hwnd) {
  RECT client{};
  POINT origin{0, 0};
  if (!GetClientRect(to_hwnd(hwnd), &client) || !ClientToScreen(to_hwnd(hwnd), &origin)) {
    return std::nullopt;
  }
  return ScreenArea{origin.x, origin.y, client.right - client.left, client.bottom - client.top};
}

std::uint32_t Win32WindowFunctions::get_window_thread_process_id(std::uint64_t hwnd) {
  DWORD process_id = 0;
  GetWindowThreadProcessId(to_hwnd(hwnd), &process_id);
  return process_id;
}

std::optional<ProcessHandle> Win32WindowFunctions::open_process(std::uint32_t desired_access,
                                                                bool inherit_handle,
                                                                std::uint32_t process_id) {
  const HANDLE process = OpenProcess(desired_access, inherit_handle ? TRUE : FALSE, process_id);
  if (process == nullptr) return std::nullopt;
  return reinterpret_cast<std::uintptr_t>(process);
}

std::optional<std::string> Win32WindowFunctions::query_full_process_image_name(
    ProcessHandle process, std::uint32_t flags, std::uint32_t buffer_units) {
  std::wstring path(buffer_units, L'\0');
  DWORD size = buffer_units;
  if (!QueryFullProcessImageNameW(to_handle(process), flags, path.data(), &size)) {
    return std::nullopt;
  }
  path.resize(size);
  path.resize(std::min(path.find(L'\0'), path.size()));
  return utf8_from_utf16(path);
}

void Win32WindowFunctions::close_handle(ProcessHandle process) {
  CloseHandle(to_handle(process));
}

}  // namespace folivex
