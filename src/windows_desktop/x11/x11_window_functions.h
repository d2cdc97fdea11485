#pragma once

#include "windows_desktop/window_functions.h"
#include "windows_desktop/x11/xcb_connection.h"

namespace folivex {

// The window functions answered from X11 over a connection of their own. Where a window
// manager announces the EWMH protocol, its answers are used (_NET_CLIENT_LIST_STACKING,
// _NET_ACTIVE_WINDOW); without one, the core protocol's (QueryTree, SetInputFocus).
// Processes are /proc entries: a process handle is a descriptor of /proc/PID.
class X11WindowFunctions : public WindowFunctions {
 public:
  X11WindowFunctions() = default;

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

 private:
  // Whether a live window manager announces `feature` in _NET_SUPPORTED.
  bool window_manager_supports(const char* feature) const;

  XcbConnection _connection;
};

}  // namespace folivex
