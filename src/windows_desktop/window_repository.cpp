#include "windows_desktop/window_repository.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <utility>

#include "windows_desktop/text_case.h"

namespace folivex {
namespace {

constexpr std::uint32_t PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;
constexpr std::uint32_t IMAGE_PATH_BUFFER_UNITS = 32768;
constexpr std::uint32_t WIN32_PATH_FORMAT = 0;

// The title of a window that is listed at all: visible and with a non-empty title.
std::optional<std::string> listed_title(WindowFunctions& windows, std::uint64_t hwnd) {
  if (!windows.is_window_visible(hwnd)) return std::nullopt;
  std::string title = windows.get_window_text(hwnd);
  if (title.empty()) return std::nullopt;
  return title;
}

// "" when the process cannot be opened or its path not queried; the handle is closed on every
// path. Other failures pass out.
std::string executable_of(WindowFunctions& windows, std::uint32_t process_id) {
  const std::optional<ProcessHandle> process =
      windows.open_process(PROCESS_QUERY_LIMITED_INFORMATION, false, process_id);
  if (!process) return "";
  std::optional<std::string> path;
  try {
    path =
        windows.query_full_process_image_name(*process, WIN32_PATH_FORMAT, IMAGE_PATH_BUFFER_UNITS);
  } catch (...) {
    windows.close_handle(*process);
    throw;
  }
  windows.close_handle(*process);
  return path.value_or("");
}

std::string normalised_path(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return lower_case(path);
}

}  // namespace

WindowRepository::WindowRepository() : WindowRepository(platform_facilities()) {}

WindowRepository::WindowRepository(std::shared_ptr<DesktopFacilities> facilities)
    : _facilities(std::move(facilities)) {}

std::vector<WindowInfo> WindowRepository::list_windows() const {
  const std::unique_ptr<WindowFunctions> windows = _facilities->window_functions();
  std::vector<WindowInfo> listed;
  for (const std::uint64_t hwnd : windows->enum_windows()) {
    std::optional<std::string> title = listed_title(*windows, hwnd);
    if (!title) continue;
    try {
      const std::uint32_t process_id = windows->get_window_thread_process_id(hwnd);
      std::string executable = executable_of(*windows, process_id);
      listed.push_back(WindowInfo{hwnd, std::move(*title), std::move(executable),
                                  windows->is_excluded_from_capture(hwnd)});
    } catch (const std::exception&) {
      // A window whose process cannot be told is left out; the others are still listed.
    }
  }
  return listed;
}

std::optional<WindowInfo> WindowRepository::find(const std::string& title,
                                                 const std::string& executable) const {
  if (title.empty() || executable.empty()) return std::nullopt;
  const std::string wanted = normalised_path(executable);
  std::optional<WindowInfo> found;
  for (WindowInfo& window : list_windows()) {
    if (window.title != title || normalised_path(window.executable) != wanted) continue;
    if (found) return std::nullopt;  // ambiguous
    found = std::move(window);
  }
  return found;
}

std::vector<WindowTitle> WindowRepository::list_titles() const {
  const std::unique_ptr<WindowFunctions> windows = _facilities->window_functions();
  std::vector<WindowTitle> listed;
  for (const std::uint64_t hwnd : windows->enum_windows()) {
    if (std::optional<std::string> title = listed_title(*windows, hwnd)) {
      listed.push_back(WindowTitle{hwnd, std::move(*title)});
    }
  }
  return listed;
}

}  // namespace folivex
