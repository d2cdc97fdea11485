#pragma once

#include "windows_desktop/window_functions.h"

namespace folivex {

// The window and process functions of user32 and kernel32, called as they are.
class Win32WindowFunctions : public WindowFunctions {
 public:
  bool is_window(std::uint64_t hwnd) override;
  bool is_iconic(std::uint64_t hwnd) override;
  void show_window_restore(std::uint64_t hwnd) override;
  void set_foreground_window(std::uint64_t hwnd) override;
  std::uint64_t get_foreground_window() override;

  std::vector<std::uint64_t> enum_windows() override;
  bool is_window_visible(std::uint64_t hwnd) override;
  bool is_excluded_from_capture(std::uint64_t hwnd) override;
  std::optional<ScreenArea> get_client_area(std::uint64_t hwnd) override;
  std::string get_window_text(std::uint64_t hwnd) override;
  std::uint32_t get_window_thread_process_id(std::uint64_t hwnd) override;

  std::optional<ProcessHandle> open_process(std::uint32_t desired_access, bool inherit_handle,
                                            std::uint32_t process_id) override;
  std::optional<std::string> query_full_process_image_name(ProcessHandle process,
                                                           std::uint32_t flags,
                                                           std::uint32_t buffer_units) override;
  void close_handle(ProcessHandle process) override;
};

}  // namespace folivex
