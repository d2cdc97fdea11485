#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace folivex {

// An open process, as OpenProcess gives it; only close_handle ends it.
using ProcessHandle = std::uint64_t;

// A rectangle of the virtual desktop in native pixels: top-left corner and size.
struct ScreenArea {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The Windows window and process functions that the desktop adapter and the window registry
// are written against, one method per call. Window handles are the integer form of an HWND
// (an X window id on X11); 0 is no window. Text is UTF-8; text that the platform gives as
// UTF-16 is converted losslessly, an unpaired surrogate becoming its generalized UTF-8 form
// (ED A0 80 for U+D800), so that it reaches the settings writer, which rejects it.
//
// A method throws (PlatformError or another folivex::Error) only when the call itself fails,
// for example when the window system is gone; a handle that names no window is no failure.
class WindowFunctions {
 public:
  virtual ~WindowFunctions() = default;

  // IsWindow.
  virtual bool is_window(std::uint64_t hwnd) = 0;
  // IsIconic: the window is minimised.
  virtual bool is_iconic(std::uint64_t hwnd) = 0;
  // ShowWindow(hwnd, SW_RESTORE); the result is not reported.
  virtual void show_window_restore(std::uint64_t hwnd) = 0;
  // SetForegroundWindow, with the window put on top of the others as Windows does; the result is
  // not reported and nothing waits for it to take effect.
  virtual void set_foreground_window(std::uint64_t hwnd) = 0;
  // GetForegroundWindow; 0 when no window has the focus.
  virtual std::uint64_t get_foreground_window() = 0;

  // EnumWindows: every top-level window, in EnumWindows' order (top of the stack first).
  // Returned as a list rather than through a callback so that the per-window work, and any
  // exception it throws, stays out of the platform's callback.
  virtual std::vector<std::uint64_t> enum_windows() = 0;
  // IsWindowVisible; false for a handle that names no window.
  virtual bool is_window_visible(std::uint64_t hwnd) = 0;
  // GetWindowText, the whole title; "" when the window has none or no longer exists.
  // Also the source of the window chooser's titles, so that both read titles alike.
  virtual std::string get_window_text(std::uint64_t hwnd) = 0;
  // GetWindowThreadProcessId, the process id only; 0 when it cannot be told.
  virtual std::uint32_t get_window_thread_process_id(std::uint64_t hwnd) = 0;
  // GetWindowDisplayAffinity: whether the window's owner excluded it from screenshots (any
  // affinity but WDA_NONE). False where the window system has no such setting (X11).
  virtual bool is_excluded_from_capture(std::uint64_t hwnd) = 0;
  // GetClientRect placed on the screen with ClientToScreen: the window's content without the
  // frame and title bar that the window system draws around it; nullopt for a handle that
  // names no window.
  virtual std::optional<ScreenArea> get_client_area(std::uint64_t hwnd) = 0;

  // OpenProcess(desired_access, inherit_handle, process_id); nullopt when the process cannot be
  // opened (no such process, access denied).
  virtual std::optional<ProcessHandle> open_process(std::uint32_t desired_access,
                                                    bool inherit_handle,
                                                    std::uint32_t process_id) = 0;
  // QueryFullProcessImageNameW(process, flags, buffer of buffer_units code units): the path up
  // to the first NUL, or nullopt when the query fails (a path longer than the buffer included).
  virtual std::optional<std::string> query_full_process_image_name(ProcessHandle process,
                                                                   std::uint32_t flags,
                                                                   std::uint32_t buffer_units) = 0;
  // CloseHandle.
  virtual void close_handle(ProcessHandle process) = 0;
};

}  // namespace folivex
